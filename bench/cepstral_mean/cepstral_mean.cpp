// See run.sh: word error rate by place in a session, per handling of the cepstral mean (scratch measurement, built by run.sh).
#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
using namespace std;
// Loads a whole file as 16-bit samples in the machine's own byte order, with no header skipped. An
// odd last byte is dropped, and a file that can't be opened gives an empty vector.
vector<int16_t> raw(const string& p) {
    ifstream f(p, ios::binary);
    vector<char> b((istreambuf_iterator<char>(f)), {});
    vector<int16_t> s(b.size() / 2);
    memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}
// Splits on whitespace and lowercases. Punctuation stays attached, so "dog," and "dog" count as
// different words in edits.
vector<string> words(const string& t) {
    vector<string> w;
    istringstream i(t);
    string x;
    while (i >> x) {
        for (auto& c : x) c = tolower(c);
        w.push_back(x);
    }
    return w;
}
// Word-level edit distance, where insertions, deletions and substitutions cost 1 each, kept in a
// single row. For r = {a, b} and h = {a, c} the row goes from 0 1 2 to 1 0 1 to 2 1 1, giving 1.
// An empty h gives r.size().
size_t edits(const vector<string>& r, const vector<string>& h) {
    vector<size_t> row(h.size() + 1);
    for (size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= r.size(); ++i) {
        // d holds the previous row's value diagonally up and left, which the in-place update would
        // otherwise overwrite.
        size_t d = row[0];
        row[0] = i;
        for (size_t j = 1; j <= h.size(); ++j) {
            size_t a = row[j];
            row[j] = min({row[j] + 1, row[j - 1] + 1, d + (r[i - 1] != h[j - 1])});
            d = a;
        }
    }
    return row.back();
}
// Read by Dec::utt on every call: "reset", "heard" and "batch" are special, and any other value
// lets the live mean run on from one utterance to the next.
string mode;
struct Dec {
    ps_decoder_t* ps;
    mfcc_t init[13];
    mfcc_t kept[13];  // "heard": the mean after the last utterance that was heard as words
    Dec() {
        cmd_ln_t* c = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", "/usr/share/pocketsphinx/model/en-us/en-us", "-lm",
                                  "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin", "-dict",
                                  "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict", "-fwdflat", "no", nullptr);
        ps = ps_init(c);
        // Taken before any audio is decoded, so init is the starting mean that "reset" returns to.
        cmn_live_get(ps_get_feat(ps)->cmn_struct, init);
        memcpy(kept, init, sizeof init);
    }
    ~Dec() { ps_free(ps); }
    string utt(const vector<int16_t>& s) {
        feat_t* f = ps_get_feat(ps);
        if (mode == "reset") cmn_live_set(f->cmn_struct, init);
        if (mode == "heard") cmn_live_set(f->cmn_struct, kept);
        ps_start_utt(ps);
        for (size_t i = 0; i < s.size(); i += 1024)
            ps_process_raw(ps, s.data() + i, min<size_t>(1024, s.size() - i), FALSE, FALSE);
        ps_end_utt(ps);
        const char* h = ps_get_hyp(ps, nullptr);
        // Copied at once, because the decoder owns the hypothesis text and the batch pass below
        // decodes again. No hypothesis becomes an empty string.
        string live = h ? h : "";
        // An utterance without words leaves kept alone, so the next call discards whatever that
        // audio did to the mean.
        if (mode == "heard" && !live.empty()) cmn_live_get(f->cmn_struct, kept);
        if (mode != "batch") return live;
        // The second pass gets the utterance in one call marked as complete, so the mean can be
        // computed over all of it. The first pass's text is dropped.
        f->cmn = CMN_BATCH;
        ps_start_utt(ps);
        ps_process_raw(ps, s.data(), s.size(), FALSE, TRUE);
        ps_end_utt(ps);
        h = ps_get_hyp(ps, nullptr);
        return h ? h : "";
    }
};
// Surrounds the samples with zeros, by default 4800 before and 8000 after, so 16000 samples become
// 28800. PAD is read once, TPAD on each call.
vector<int16_t> pad(const vector<int16_t>& q) {
    static size_t P = getenv("PAD") ? atoi(getenv("PAD")) : 4800;
    vector<int16_t> s(P, 0);
    s.insert(s.end(), q.begin(), q.end());
    s.resize(s.size() + (getenv("TPAD") ? atoi(getenv("TPAD")) : 8000), 0);
    return s;
}
int main(int argc, char** argv) {
    err_set_logfp(nullptr);
    mode = argv[1];
    map<string, vector<pair<vector<int16_t>, string>>> V;
    ifstream l("list");
    string line;
    vector<string> order;
    while (getline(l, line)) {
        istringstream f(line);
        string v, p, t;
        getline(f, v, '\t');
        getline(f, p, '\t');
        getline(f, t);
        // Must run before V[v], which creates the key. The map sorts its keys, so order keeps the
        // sequence of the list.
        if (!V.count(v)) order.push_back(v);
        V[v].push_back({pad(raw(p)), t});
    }
    vector<int16_t> sil = raw("sil.raw");
    // T sums the edits and E the reference words. Slots 0 to 3 are alone, first, later and after
    // silence.
    size_t T[4] = {0}, E[4] = {0}, diff = 0, n = 0;
    for (auto& v : order) {
        auto& qs = V[v];
        size_t e[4] = {0}, w[4] = {0};
        vector<string> alone;
        for (auto& q : qs) {
            // A new decoder per question, so no earlier question can affect the mean. These texts
            // are the baseline for the two runs below.
            Dec d;
            alone.push_back(d.utt(q.first));
            e[0] += edits(words(q.second), words(alone.back()));
            w[0] += words(q.second).size();
        }
        {
            Dec d;
            // One decoder hears the whole group in list order, so its state carries over as the
            // mode allows.
            for (size_t i = 0; i < qs.size(); ++i) {
                string h = d.utt(qs[i].first);
                int k = i == 0 ? 1 : 2;
                e[k] += edits(words(qs[i].second), words(h));
                w[k] += words(qs[i].second).size();
                diff += h != alone[i];
                n++;
                if (h != alone[i] && getenv("V"))
                    printf("  seq %s: '%s' vs alone '%s'\n", v.c_str(), h.c_str(), alone[i].c_str());
            }
        }
        for (size_t i = 0; i < qs.size(); ++i) {
            Dec d;
            // Only the effect on the decoder matters here; the returned text is ignored.
            d.utt(sil);
            string h = d.utt(qs[i].first);
            e[3] += edits(words(qs[i].second), words(h));
            w[3] += words(qs[i].second).size();
            diff += h != alone[i];
            // Each question is compared twice, here and in the sequence run, so 10 questions make
            // n 20.
            n++;
            if (h != alone[i] && getenv("V"))
                printf("  sil %s: '%s' vs alone '%s'\n", v.c_str(), h.c_str(), alone[i].c_str());
        }
        // Edits per reference word: 3 edits against 12 words print 25.0%. Extra words in the
        // output can push it above 100%.
        printf("%s %-13s alone %5.1f%%  first %5.1f%%  later %5.1f%%  after-silence %5.1f%%\n", mode.c_str(), v.c_str(),
               100.0 * e[0] / w[0], 100.0 * e[1] / w[1], 100.0 * e[2] / w[2], 100.0 * e[3] / w[3]);
        for (int k = 0; k < 4; k++) {
            T[k] += e[k];
            E[k] += w[k];
        }
    }
    // Rates come from the pooled sums, so a group with more words weighs more than in an average
    // of the group rates.
    printf(
        "%s ALL           alone %5.1f%%  first %5.1f%%  later %5.1f%%  after-silence %5.1f%%  differs from alone "
        "%zu/%zu\n",
        mode.c_str(), 100.0 * T[0] / E[0], 100.0 * T[1] / E[1], 100.0 * T[2] / E[2], 100.0 * T[3] / E[3], diff, n);
}
