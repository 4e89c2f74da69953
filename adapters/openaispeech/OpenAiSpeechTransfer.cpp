/*
 * Runs a blocking HTTP POST through libcurl and folds the outcome into one Result. Perform keeps
 * an Exchange on its stack, gives its address to three callbacks and waits in curl_easy_perform
 * while they collect the answer or abort the transfer. A completed exchange returns what was
 * collected, whatever its HTTP status; a failed one returns a fresh Result with a failure kind and
 * no body. The callbacks run on the calling thread, so Exchange needs no lock.
 */
#include "adapters/openaispeech/OpenAiSpeechTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace companion {

namespace {

// The two pointers refer to Perform's own arguments, which outlive the transfer because Perform
// waits for it to end.
struct Exchange {
    const OpenAiSpeechTransfer::Request* request;
    const std::function<bool()>* cancelled;
    OpenAiSpeechTransfer::Result result;
    // Tells the size limit apart from other write errors, since curl reports them with the same
    // code.
    bool tooLarge = false;
};

// Global set-up has to be finished before the first handle is made, and several threads may enter
// Perform together; call_once makes the later ones wait for it.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A body may come in many pieces, so the limit is checked against the total before each append.
// With a limit of 65536 and 65000 bytes held, a piece of 536 still fits and one of 537 aborts.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    if (exchange->result.body.size() + size * count > exchange->request->answerLimit) {
        // Less than was given aborts the transfer, so nothing beyond the limit is read or kept.
        exchange->tooLarge = true;
        return 0;
    }
    exchange->result.body.append(data, size * count);
    return size * count;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive in HTTP. The unsigned char parameter keeps bytes above
        // 127 from reaching tolower as negative values, which is undefined.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "retry-after") {
            const std::string value = line.substr(colon + 1);
            // For "Retry-After: 20" the value is " 20" and the line end: first is 1, last is 2,
            // and "20" is kept.
            const auto first = value.find_first_not_of(" \t");
            const auto last = value.find_last_not_of(" \t\r\n");
            exchange->result.retryAfter =
                first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        }
    }
    return size * count;
}

// A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. The function must hold a
// target, since calling an empty std::function throws.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* exchange = static_cast<Exchange*>(user);
    return (*exchange->cancelled)() ? 1 : 0;
}

}  // namespace

OpenAiSpeechTransfer::Result OpenAiSpeechTransfer::Perform(const Request& request,
                                                           const std::function<bool()>& cancelled) {
    InitialiseCurlOnce();
    Exchange exchange{&request, &cancelled, {}};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {Failure::Other, "libcurl could not start a transfer", 0, {}, {}};
    CURL* handle = curl.get();

    curl_slist* headers = curl_slist_append(nullptr, ("Accept: " + request.accept).c_str());
    if (!request.apiKey.empty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + request.apiKey).c_str());
    // For a form curl writes the Content-Type itself, because it must name the boundary curl
    // chose.
    if (request.form.empty()) headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
    // A name with nothing after the colon makes curl leave out the header it would otherwise add.
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> form(nullptr, curl_mime_free);
    if (!request.form.empty()) {
        form.reset(curl_mime_init(handle));
        for (const auto& field : request.form) {
            curl_mimepart* part = curl_mime_addpart(form.get());
            curl_mime_name(part, field.name.c_str());
            curl_mime_data(part, field.data.data(), field.data.size());
            if (!field.fileName.empty()) curl_mime_filename(part, field.fileName.c_str());
            if (!field.contentType.empty()) curl_mime_type(part, field.contentType.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    } else {
        // curl does not copy POSTFIELDS, so the body must stay unchanged until the transfer ends.
        // The explicit size lets it hold zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.jsonBody.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.jsonBody.size()));
    }

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    if (!request.userAgent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    // Progress reporting is off by default, and OnProgress would not be called without this.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Keeps curl from using signals for its time-outs, which would affect the whole process when
    // several threads transfer.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);

    const CURLcode code = curl_easy_perform(handle);
    // An answer of 404, 500 or a redirect also counts as CURLE_OK and leaves failure at None, so
    // callers must look at the status too.
    if (code == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.result.status);
        return std::move(exchange.result);
    }
    Result failed;
    failed.error = curl_easy_strerror(code);
    // Stays 0 when no response came; an answer aborted for its size still has its status.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &failed.status);
    // The order matters: the limit shows up as a plain write error, which would otherwise end as
    // Other. Asking cancelled() again catches a cancellation that came while curl was failing for
    // another reason.
    if (exchange.tooLarge) {
        failed.failure = Failure::TooLarge;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        failed.failure = Failure::Timeout;
    } else if (code == CURLE_ABORTED_BY_CALLBACK || cancelled()) {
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
