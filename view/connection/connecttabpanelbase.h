#pragma once
// The common base of the connection dialog's tab panels: the tab's model type (the dialog's
// selection, or the J variant a connect found), the report of the last connect, the adding flag,
// and the model-name check by which a tab accepts a display that reported its name.
//
// A connect runs on a worker thread and never touches a widget: the dialog calls TakeSnapshot on
// the user-interface thread first, and the connect reads only what the snapshot kept.

#include "view/common/panelbase.h"

#include <atomic>
#include <mutex>
#include <string>

class CConnectTabPanelBase : public CPanelBase {
    Q_OBJECT

public:
    CConnectTabPanelBase(int templateId, CDialogBase* owner, int adding);
    ~CConnectTabPanelBase() override;

    virtual void SetModelType(int modelType);
    virtual int IsAcceptedModelName(int modelType, const char* modelName);

    // Keeps what the connect needs of the controls (user-interface thread).
    virtual void TakeSnapshot();

    int TabModelType() const { return m_tabModelType.load(); }
    void SetTabModelType(int modelType) { m_tabModelType.store(modelType); }
    std::string MessageText() const;
    void SetMessageText(std::string text);
    int Adding() const { return m_adding; }
    void SetOwner(CDialogBase* owner) { m_owner = owner; }
    CDialogBase* OwnerDialog() const { return m_owner; }

    // The owner's OK button enabled or disabled.
    void EnableOwnerOk(bool enable);

private:
    std::atomic<int> m_tabModelType{3};
    mutable std::mutex m_messageLock;
    std::string m_message;
    int m_adding;
    CDialogBase* m_owner;
};
