#include "adapters/cloudspeech/CloudSpeechTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

namespace companion {

namespace {

using Clock = std::chrono::steady_clock;

// How long curl waits for "100 Continue" before it sends the body anyway (a proxy that does not
// know the header); the audio waits in the push stream meanwhile.
constexpr long ExpectContinueMilliseconds = 1000;

struct Exchange {
    const CloudSpeechTransfer::Request* request = nullptr;
    const std::function<bool()>* cancelled = nullptr;
    CloudSpeechTransfer::Result result;
    std::size_t bodyOffset = 0;
    bool bodySent = false;
    Clock::time_point sentAt{};
    bool answerTimedOut = false;
    // The upload's progress, for a service that stops reading it.
    curl_off_t uploaded = 0;
    Clock::time_point uploadedAt = Clock::now();
    bool uploadStalled = false;
    // The answer declared or reached more than the request allows.
    bool tooLarge = false;
    // An answer of undeclared length arrives in blocks, joined once it is whole, so that it is
    // never held more than once over (as a growing buffer's copies would hold it).
    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t received = 0;
    // What the body's source threw.
    std::optional<std::string> sourceError;
};

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr std::size_t BlockBytes = 256 * 1024;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    if (bytes > exchange->request->maxAnswerBytes - exchange->received) {
        // Returning less than was given aborts the transfer; nothing more of it is read.
        exchange->tooLarge = true;
        return 0;
    }
    exchange->received += bytes;
    const auto* first = reinterpret_cast<const std::uint8_t*>(data);
    auto& body = exchange->result.body;
    auto& blocks = exchange->blocks;
    if (blocks.empty() && body.capacity() - body.size() >= bytes) {
        // Room made for the declared length.
        body.insert(body.end(), first, first + bytes);
        return bytes;
    }
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < bytes) {
        blocks.emplace_back();
        blocks.back().reserve(std::max(BlockBytes, bytes));
    }
    blocks.back().insert(blocks.back().end(), first, first + bytes);
    return bytes;
}

void JoinBlocks(Exchange& exchange) {
    if (exchange.blocks.empty()) return;
    auto& body = exchange.result.body;
    body.reserve(exchange.received);
    for (auto& block : exchange.blocks) {
        body.insert(body.end(), block.begin(), block.end());
        std::vector<std::uint8_t>().swap(block);
    }
    exchange.blocks.clear();
}

std::string Trimmed(const std::string& value) {
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a 100 Continue): only its own headers count.
        exchange->result.retryAfter.reset();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::string value = Trimmed(line.substr(colon + 1));
        if (name == "retry-after") {
            exchange->result.retryAfter = value;
        } else if (name == "content-length") {
            // A declared length over the bound is refused before a byte of the body is read; one
            // within it is made room for once.
            errno = 0;
            char* end = nullptr;
            const unsigned long long length = std::strtoull(value.c_str(), &end, 10);
            if (errno == 0 && end != value.c_str() && *end == '\0') {
                if (length > exchange->request->maxAnswerBytes) {
                    exchange->tooLarge = true;
                    return 0;
                }
                exchange->result.body.reserve(static_cast<std::size_t>(length));
            }
        }
    }
    return size * count;
}

std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    if ((*exchange->cancelled)()) return CURL_READFUNC_ABORT;
    std::size_t written = 0;
    if (exchange->request->source) {
        // Nothing may be thrown through curl.
        try {
            written = exchange->request->source(std::span<char>(buffer, size * count));
        } catch (const std::exception& error) {
            exchange->sourceError = error.what();
            return CURL_READFUNC_ABORT;
        }
    } else {
        const std::string& body = exchange->request->body;
        written = std::min(size * count, body.size() - exchange->bodyOffset);
        std::copy_n(body.data() + exchange->bodyOffset, written, buffer);
        exchange->bodyOffset += written;
    }
    // A body of known size is not asked for again once it is all out, so that is its end too.
    const bool ended =
        written == 0 || (!exchange->request->source && exchange->bodyOffset == exchange->request->body.size());
    if (ended && !exchange->bodySent) {
        exchange->bodySent = true;
        exchange->sentAt = std::chrono::steady_clock::now();
    }
    return written;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* exchange = static_cast<Exchange*>(user);
    if ((*exchange->cancelled)()) return 1;
    const auto now = Clock::now();
    if (!exchange->request->source && !exchange->bodySent && exchange->request->body.empty()) {
        exchange->bodySent = true;
        exchange->sentAt = now;
    }
    if (exchange->bodySent && now - exchange->sentAt > exchange->request->answerTimeout) {
        exchange->answerTimedOut = true;
        return 1;
    }
    if (!exchange->bodySent) {
        if (uploaded != exchange->uploaded) {
            exchange->uploaded = uploaded;
            exchange->uploadedAt = now;
        } else if (now - exchange->uploadedAt > exchange->request->answerTimeout) {
            exchange->uploadStalled = true;
            return 1;
        }
    }
    return 0;
}

}  // namespace

CloudSpeechTransfer::Result CloudSpeechTransfer::Perform(const Request& request,
                                                         const std::function<bool()>& cancelled) {
    InitialiseCurlOnce();
    Exchange exchange;
    exchange.request = &request;
    exchange.cancelled = &cancelled;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {Failure::Other, "libcurl could not start a transfer", 0, {}, {}};

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    if (request.source) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    // Without it, curl decides by the body's size; a short body needs no round trip first.
    headers = curl_slist_append(headers, request.expectContinue ? "Expect: 100-continue" : "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(handle, CURLOPT_READDATA, &exchange);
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
    curl_easy_setopt(handle, CURLOPT_EXPECT_100_TIMEOUT_MS, ExpectContinueMilliseconds);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.result.status);
        JoinBlocks(exchange);
        return std::move(exchange.result);
    }
    Result failed;
    failed.error = curl_easy_strerror(code);
    if (exchange.sourceError) {
        failed.failure = Failure::Other;
        failed.error = "the request body could not be made: " + *exchange.sourceError;
    } else if (exchange.tooLarge) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300) {
            // The status has failed the exchange already; its body was never going to be read.
            failed.status = status;
            failed.retryAfter = std::move(exchange.result.retryAfter);
            return failed;
        }
        failed.failure = Failure::TooLarge;
        failed.error = "the answer is larger than " + std::to_string(request.maxAnswerBytes) + " bytes";
    } else if (exchange.answerTimedOut || exchange.uploadStalled || code == CURLE_OPERATION_TIMEDOUT) {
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
