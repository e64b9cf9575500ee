#pragma once

namespace pendrec::forms {

// Modal results of windows and dialogs.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2, // also closing a dialog with its close box
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

} // namespace pendrec::forms
