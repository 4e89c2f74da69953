#pragma once
// Layouts for the main screen's objects whose scene data carries none yet: the speak button at the
// bottom centre, its recording and processing labels above it, the notification bubble above those,
// and the full-screen panels (no connection, login) with their buttons. Each is added only to an
// object of that name that has no RectTransform, so layouts that come with the scene data win.
//
// Threads: main thread, before or between frames.

namespace companion {

class Scene;

class DefaultPhoneLayout {
public:
    // The number of layouts added.
    static int AddMissing(Scene& scene);
};

}  // namespace companion
