#pragma once
// The argument of the session events: the id of the recognition session that started or stopped.
// A plain record: safe to copy and to pass between threads.

#include <string>

namespace companion {

struct SessionEventArgs {
    std::string SessionId;
};

}  // namespace companion
