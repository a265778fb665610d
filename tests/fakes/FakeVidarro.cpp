// A libvidarro that records its calls and starts and stops one silent file at once.
#include "FakeLog.h"
#include "Vidarro.h"

VIDARRO_API plat::ui::Hwnd CreateMFS(IFileSourceListener* listener) {
    fake::Record("CreateMFS %d", listener != nullptr);
    if (listener) {
        listener->OnStart("fake.avi", 0, 0, 0);
        listener->OnStop();
    }
    return plat::ui::Hwnd{0x71D};
}
