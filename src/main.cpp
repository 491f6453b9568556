// Beatroll's entry point: hands the command line to the application.
#include "engine/app/Application.h"

int main(int argc, char** argv) { return engine::Application::Main(argc, argv); }
