// mhd-probe-server: the probe route ({"keys":[]}) served by GNU libmicrohttpd with its own event
// loop (epoll, a thread pool of one loop per core), the alternative to the Boost.Beast layer that
// the backend's HTTP layer was chosen against. Prints "listening on http://127.0.0.1:PORT" and runs
// until SIGINT or SIGTERM. Only for the comparison in run-load.sh.

#include <microhttpd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr char Body[] = "{\"keys\":[]}";

MHD_Result Answer(void*, MHD_Connection* connection, const char*, const char*, const char*, const char*, size_t*,
                  void**) {
    MHD_Response* response =
        MHD_create_response_from_buffer(std::strlen(Body), const_cast<char*>(Body), MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, "Content-Type", "application/json; charset=utf-8");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned port = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    MHD_Daemon* daemon =
        MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ERROR_LOG, static_cast<uint16_t>(port),
                         nullptr, nullptr, &Answer, nullptr, MHD_OPTION_THREAD_POOL_SIZE, threads,
                         MHD_OPTION_CONNECTION_LIMIT, 10000u, MHD_OPTION_CONNECTION_TIMEOUT, 30u, MHD_OPTION_END);
    if (daemon == nullptr) {
        std::fprintf(stderr, "mhd-probe-server: could not start\n");
        return 1;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    std::printf("listening on http://127.0.0.1:%u\n", info != nullptr ? info->port : port);
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop, &received);
    MHD_stop_daemon(daemon);
    return 0;
}
