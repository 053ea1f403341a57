// The program in a web page: the web front end shows the run
// (frontends/web), and the page offers a new session once it is over.
#include <exception>
#include <memory>
#include <string>

#include "app/program.h"
#include "console/console.h"
#include "frontends/shared/consolefont.h"
#include "frontends/web/web.h"
#include "sessionlog/sessionlog.h"

int main() {
    Console console;
    std::string failure;
    int status = 1;
    try {
        const std::unique_ptr<Display> display = makeWebDisplay(SessionLog{}.fileName);
        initConsole(console, &consoleFont, display.get());
        status = runProgram(console);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    showSessionEnded(failure);
    return status;
}
