#pragma once
// The notice after a LAN search that lists the displays that answered but cannot be controlled
// because their administrator password is not set. The list sorts its lines as text.

#include "view/common/dialogbase.h"

#include <QStringList>

class QListWidget;

class CNeedPasswordDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1554;
    static constexpr int kMessageId = 1555;
    static constexpr int kListId = 1553;
    static constexpr int kOkId = 1507;

    explicit CNeedPasswordDialog(QWidget* parent = nullptr);

    // Appends an address text ("a.b.c.d") before the dialog is shown.
    void AddAddress(const QString& address);

    QListWidget* List() const { return m_list; }

protected:
    bool OnInitDialog() override;

private:
    QStringList m_addresses;
    QListWidget* m_list;
};
