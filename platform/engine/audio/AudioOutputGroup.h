#pragma once
// A named output that audio sources play through (a mixer group): a volume, a mute switch and the
// sink that receives what its sources play. A muted group still plays, in silence: its sources run
// on and report playing, and its sink receives zeros, so a recording keeps its timing. Sources play
// into the sink one block after another; the group does not mix sources that play at once.
// Main thread only. The scene data owns groups; sources and groups hold plain pointers.

#include <string>
#include <utility>

namespace companion {

class AudioSink;

class AudioOutputGroup {
public:
    explicit AudioOutputGroup(std::string name) : name(std::move(name)) {}

    std::string name;
    float volume = 1.0f;
    bool mute = false;
    // Not owned; null plays to nowhere.
    AudioSink* sink = nullptr;
};

}  // namespace companion
