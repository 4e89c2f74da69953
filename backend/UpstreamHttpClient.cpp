/*
 * Sends one JSON chat request to the configured upstream server with libcurl and returns the
 * status and body of the answer. The constructor checks the URL and prepares the endpoint and the
 * authorization header; Post then only reads these. Each Post builds its own curl handle, so calls
 * share no transfer state and no connection is reused between them. Transport failures and
 * oversized answers leave as UpstreamError, while an HTTP error status is returned like any other
 * answer, for the caller to judge.
 */
#include "backend/UpstreamHttpClient.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "backend/BackendError.h"
#include "backend/UpstreamError.h"

namespace companion {

namespace {

// Global set-up runs before any handle exists; left out, the first curl_easy_init would do it on
// whichever thread came first.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One deleter serves three libcurl types: the overload is picked by the pointer type each
// unique_ptr holds.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Received {
    std::string* body;
    bool tooLarge = false;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* received = static_cast<Received*>(target);
    // Checked before appending, so the body never grows past the limit; an answer of exactly
    // AnswerLimit bytes still passes.
    if (received->body->size() + size * count > UpstreamHttpClient::AnswerLimit) {
        // Returning less than was given aborts the transfer: nothing more is read or kept.
        received->tooLarge = true;
        return 0;
    }
    received->body->append(data, size * count);
    return size * count;
}

// Copies the part out because libcurl allocates the text and it must go back through curl_free. A
// missing part gives an empty string, which the scheme check then refuses.
std::string UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string value(text);
    curl_free(text);
    return value;
}

}  // namespace

bool UpstreamHttpClient::IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") {
        return true;
    }
    // 127.0.0.0/8, written as a dotted quad.
    unsigned parts[4] = {};
    char tail = 0;
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) {
        return false;
    }
    return parts[0] == 127 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256;
}

UpstreamHttpClient::UpstreamHttpClient(std::string url, std::string apiKey, std::chrono::milliseconds timeout)
    : timeout_(timeout) {
    InitialiseCurlOnce();
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    std::unique_ptr<CURLU, CurlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        throw BackendError("the chat server URL is not a valid absolute URL");
    }
    const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    const std::string host = UrlPart(parsed.get(), CURLUPART_HOST);
    if (scheme != "https" && !(scheme == "http" && IsLoopbackHost(host))) {
        throw BackendError(
            "the chat server URL must use https (plain http only to a loopback host): it carries the "
            "API key");
    }
    url_ = url + "/chat/completions";
    if (!apiKey.empty()) {
        authorization_ = "Authorization: Bearer " + apiKey;
    }
}

UpstreamHttpClient::Answer UpstreamHttpClient::Post(const std::string& jsonBody) const {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        throw UpstreamError(UpstreamError::Kind::Unreachable, "could not create an HTTP client");
    }
    curl_slist* rawHeaders = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    rawHeaders = curl_slist_append(rawHeaders, "Accept: application/json");
    if (!authorization_.empty()) {
        rawHeaders = curl_slist_append(rawHeaders, authorization_.c_str());
    }
    std::unique_ptr<curl_slist, CurlDeleter> headers(rawHeaders);

    Answer answer;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its 3xx status, so the key and the chat text are not resent to a
    // host the constructor did not check.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Worker threads must not receive SIGALRM from the resolver's time-out.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // This limit spans the whole transfer, connecting included.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps only the pointer, so jsonBody must outlive the perform call; the explicit size
    // below lets it hold NUL bytes.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, jsonBody.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(jsonBody.size()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    Received received{&answer.body};
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);

    const CURLcode code = curl_easy_perform(handle);
    // Must come before the code checks: the aborted write also makes curl report an error, which
    // would otherwise be thrown as Unreachable.
    if (received.tooLarge) {
        throw UpstreamError(UpstreamError::Kind::BadAnswer,
                            "the chat server's answer is larger than " + std::to_string(AnswerLimit / 1024) + " KiB");
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        throw UpstreamError(UpstreamError::Kind::Timeout,
                            "the chat server did not answer within " + std::to_string(timeout_.count()) + " ms");
    }
    if (code != CURLE_OK) {
        throw UpstreamError(UpstreamError::Kind::Unreachable,
                            std::string("the chat server could not be reached: ") + curl_easy_strerror(code));
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

}  // namespace companion
