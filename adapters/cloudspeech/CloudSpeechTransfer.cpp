/*
 * Sends one POST through curl and turns its outcome into a Result. Perform blocks while curl calls
 * back on the same thread: OnRead supplies the body, OnHeader and OnBody collect the answer, and
 * OnProgress watches for cancellation and the answer time-out. They share the Exchange on
 * Perform's stack, so no lock is needed. The answer time-out counts from sentAt, which is set once
 * when the body ends; until then a body pulled from a source may take as long as it needs.
 */
#include "adapters/cloudspeech/CloudSpeechTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace companion {

namespace {

struct Exchange {
    const CloudSpeechTransfer::Request* request;
    const std::function<bool()>* cancelled;
    CloudSpeechTransfer::Result result;
    std::size_t bodyOffset = 0;
    bool bodySent = false;
    std::chrono::steady_clock::time_point sentAt{};
    bool answerTimedOut = false;
};

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    exchange->result.body.append(data, size * count);
    return size * count;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "retry-after") {
            std::string value = line.substr(colon + 1);
            // Cuts the blanks and the line end that curl leaves on: " 30" plus CR LF has first 1
            // and last 2, so two characters, "30", remain.
            const auto first = value.find_first_not_of(" \t");
            const auto last = value.find_last_not_of(" \t\r\n");
            exchange->result.retryAfter =
                first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        }
    }
    return size * count;
}

std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    if ((*exchange->cancelled)()) return CURL_READFUNC_ABORT;
    std::size_t written = 0;
    // While source blocks, curl runs no other callback, so a cancellation is noticed only after it
    // returns.
    if (exchange->request->source) {
        written = exchange->request->source(std::span<char>(buffer, size * count));
    } else {
        const std::string& body = exchange->request->body;
        // With 100000 bytes and a 65536-byte buffer, the first call copies 65536 and the second
        // the remaining 34464, which counts as the end.
        written = std::min(size * count, body.size() - exchange->bodyOffset);
        std::copy_n(body.data() + exchange->bodyOffset, written, buffer);
        exchange->bodyOffset += written;
    }
    // A body of known size is not asked for again once it is all out, so that is its end too.
    const bool ended =
        written == 0 || (!exchange->request->source && exchange->bodyOffset == exchange->request->body.size());
    // Only the first end counts, so a further call returning 0 does not restart the answer time.
    if (ended && !exchange->bodySent) {
        exchange->bodySent = true;
        exchange->sentAt = std::chrono::steady_clock::now();
    }
    return written;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* exchange = static_cast<Exchange*>(user);
    if ((*exchange->cancelled)()) return 1;
    // An empty body may never bring a call to OnRead, so the clock is started here instead.
    if (!exchange->request->source && !exchange->bodySent && exchange->request->body.empty()) {
        exchange->bodySent = true;
        exchange->sentAt = std::chrono::steady_clock::now();
    }
    // The limit covers the whole answer, not just its first byte. The flag is needed because
    // returning 1 looks the same to curl as a cancellation.
    if (exchange->bodySent && std::chrono::steady_clock::now() - exchange->sentAt > exchange->request->answerTimeout) {
        exchange->answerTimedOut = true;
        return 1;
    }
    return 0;
}

}  // namespace

CloudSpeechTransfer::Result CloudSpeechTransfer::Perform(const Request& request,
                                                         const std::function<bool()>& cancelled) {
    InitialiseCurlOnce();
    Exchange exchange{&request, &cancelled, {}};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {Failure::Other, "libcurl could not start a transfer", 0, {}, {}};

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    if (request.source) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    // No "Expect: 100-continue" round trip before the audio.
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(handle, CURLOPT_READDATA, &exchange);
    // A known size gives a Content-Length and tells curl when to stop asking OnRead. With a source
    // the size is unknown and the chunks mark the end.
    if (!request.source)
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    // curl's signal-based time-outs act on the whole process, which does not suit several threads
    // running exchanges.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);

    const CURLcode code = curl_easy_perform(handle);
    // Any HTTP status counts as success here, 401 or 503 included: failure stays None and only
    // status tells them apart.
    if (code == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.result.status);
        return std::move(exchange.result);
    }
    // A fresh result, so a half-received body does not reach the caller next to a failure.
    Result failed;
    failed.error = curl_easy_strerror(code);
    // The order matters: an answer time-out also comes back as CURLE_ABORTED_BY_CALLBACK and would
    // pass for a cancellation if tested second.
    if (exchange.answerTimedOut || code == CURLE_OPERATION_TIMEDOUT) {
        failed.failure = Failure::Timeout;
    } else if (cancelled() || code == CURLE_ABORTED_BY_CALLBACK) {
        failed.failure = Failure::Cancelled;
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_RECV_ERROR ||
               code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING || code == CURLE_PARTIAL_FILE ||
               code == CURLE_SSL_CONNECT_ERROR) {
        failed.failure = Failure::Connection;
    } else {
        failed.failure = Failure::Other;
    }
    return failed;
}

}  // namespace companion
