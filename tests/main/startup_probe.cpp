// The program's main as it is, with the next message box answered by its
// second button once the application exists, so that a test can read the
// exit status the process ends with after a start-up failure box.

#include "main/startup.h"
#include "tests/support/gui_test.h"

#include <QCoreApplication>

namespace {

void answer_next_box()
{
    test_support::click_in_next_modal(QStringLiteral("btn_2"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(answer_next_box)

int main(int argc, char** argv)
{
    return run_manager(argc, argv);
}
