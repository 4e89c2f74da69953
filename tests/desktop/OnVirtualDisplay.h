#pragma once
// Makes a test program that opens real windows run on a virtual X display of its own: started
// without DISPLAY (as ctest starts it, for listing and for each case), the program starts itself
// again under with-xvfb.sh before any test runs. On a display, SDL is held to X11 so that a test
// never passes on a windowless fallback driver.
//
// Include it in one source file of the program only (it defines the leak checker's suppressions).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace companion::test {

inline const bool onVirtualDisplay = [] {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> args{COMPANION_WITH_XVFB};
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('\0', at);
            args.push_back(all.substr(at, end - at));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::perror("cannot start the virtual display");
        std::_Exit(1);
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // SDL's own software renderer, as on a machine without a GPU: the same pixels on every machine,
    // and no GL driver loaded and unloaded behind the leak checker's back.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    return true;
}();

}  // namespace companion::test

// The session bus and X libraries SDL loads keep buffers for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace companion::test {}  // namespace companion::test
