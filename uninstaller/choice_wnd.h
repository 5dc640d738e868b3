#pragma once
// CUnInstallerChoiceWnd: the first window: an optional suggestion, whether the
// personal data go too, and the two buttons that remove the system or cancel
// (sending the suggestion when one was typed).
#include <memory>

#include "uninstaller/progress_wnd.h"
#include "uninstaller/removal.h"
#include "uninstaller/xml_wnd.h"

namespace uninstall {

class CUnInstallerChoiceWnd : public CXMLWnd {
public:
    CUnInstallerChoiceWnd();
    ~CUnInstallerChoiceWnd() override;

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    // Closing it without starting the removal ends the loop.
    dui::LRESULT OnDestroy(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;

    // Shows the progress window and starts the removal with the values the
    // window's controls hold now.
    void StartUninstall();

    bool Started() const { return started_; }
    CUninstallerProgressWnd* ProgressWindow() const { return progress_.get(); }
    // The removal worker, null before it started.
    win::HANDLE Worker() const { return worker_; }
    // How the removal ended; read only once the worker is done.
    const RemovalOutcome& Outcome() const { return *outcome_; }

private:
    bool started_ = false;
    std::unique_ptr<CUninstallerProgressWnd> progress_;
    win::HANDLE worker_ = nullptr;
    std::shared_ptr<RemovalOutcome> outcome_ = std::make_shared<RemovalOutcome>();
};

}  // namespace uninstall
