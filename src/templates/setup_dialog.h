#pragma once
// The setup dialog's logic: its controls, their texts and order, the focus, the keys and what OK
// and Cancel do. The screen that shows it lives in platform/setup_dialog_screen.h.
#include <array>

#include "platform/setup_dialog_screen.h"
#include "templates/settings.h"

namespace atr {

class SetupDialog {
public:
    // The controls that take the focus, in tab order.
    enum class Control {
        ShowDeleted,
        KeepCase,
        TemplateList,
        NoDosLoading,
        NoDosFlash,
        NoDosPack,
        NoDosHs,
        Ok,
        Cancel,
    };
    enum class Outcome { Open, Ok, Cancel };

    explicit SetupDialog(const Settings& settings);

    Outcome press(const host::KeyPress& key);
    // On OK: the check boxes and the chosen template into the settings.
    void applyTo(Settings& settings) const;
    host::DialogView view() const;

    Control focus() const { return focus_; }
    int selectedTemplate() const { return selected_; }  // -1: no line selected

private:
    void moveFocus(int step);
    void choose(int row);
    void chooseByLetter(char letter);
    Outcome pressButton(Control button) const;

    std::array<bool, 6> checked_{};  // the six check boxes, in tab order
    int selected_ = -1;
    Control focus_ = Control::ShowDeleted;
};

}  // namespace atr
