// The program's own start-up (application object, Prepare, the shown window), ended as soon
// as the window is on the screen.
#include "core/logger.h"
#include "qdependent/application.h"
#include "tools/bench/exposed_wait.h"

int main(int argc, char** argv) {
    Sorvane::QDependent::Application app(argc, argv);
    if (app.Prepare() != 0)
        return 2;
    Sorvane::Bench::QuitWhenExposed();
    const int code = app.exec();
    // As main does: queued uploads are dropped before the application object goes.
    Sorvane::Core::Logger::EnableSending(false);
    return code;
}
