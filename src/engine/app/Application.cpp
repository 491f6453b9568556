#include "engine/app/Application.h"

namespace engine {
int Application::Main(int, char**) { return 0; }
}  // namespace engine
