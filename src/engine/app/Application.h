// The application: command line, frame loop (windowed or headless) and automation.
// main() only forwards to Application::Main.
#pragma once

namespace engine {

class Application {
public:
    static int Main(int argc, char** argv);
};

}  // namespace engine
