#pragma once
// Widget tests that build the main window. Its module page fetches the
// module catalogue while it is built and, when that fails, shows an error
// box a second later; here a loopback download server answers with an empty
// catalogue, so no box can ever interrupt a test however slow the machine.

#include "tests/support/gui_test.h"
#include "tests/ui/download_stub.h"

namespace ui_test {

class main_window_home : public test_support::gui_test {
protected:
    void SetUp() override
    {
        gui_test::SetUp();
        catalogue.put("/module/module.json", "{}");
    }

    download_stub catalogue;
};

} // namespace ui_test
