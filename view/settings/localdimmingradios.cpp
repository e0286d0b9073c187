#include "view/settings/localdimmingradios.h"

#include "view/settings/settingspagebase.h"

#include <QRadioButton>

void ShowLocalDimming(CSettingsPageBase& page, const LocalDimmingControls& ids, std::optional<bool> on)
{
    auto* onButton = page.ControlAs<QRadioButton>(ids.on);
    auto* offButton = page.ControlAs<QRadioButton>(ids.off);
    if (onButton == nullptr || offButton == nullptr) {
        return;
    }
    // Radios of one parent refuse to leave none checked while they are exclusive.
    onButton->setAutoExclusive(false);
    offButton->setAutoExclusive(false);
    onButton->setChecked(on.has_value() && *on);
    offButton->setChecked(on.has_value() && !*on);
    onButton->setAutoExclusive(true);
    offButton->setAutoExclusive(true);
    // Without a state there is nothing to transfer until the user picks one.
    page.EnableControl(ids.transfer, on.has_value());
}

std::optional<bool> ShownLocalDimming(const CSettingsPageBase& page, const LocalDimmingControls& ids)
{
    const auto* onButton = page.ControlAs<QRadioButton>(ids.on);
    const auto* offButton = page.ControlAs<QRadioButton>(ids.off);
    if (onButton != nullptr && onButton->isChecked()) {
        return true;
    }
    if (offButton != nullptr && offButton->isChecked()) {
        return false;
    }
    return std::nullopt;
}
