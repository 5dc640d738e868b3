/*
 * Holds the one process-wide sender through which requests go out, and passes each request to it
 * after checking that its class is registered. Setting and reading the sender share one lock.
 */
#include "query/comm_sender.h"

#include <mutex>

#include "core/factory.h"
#include "core/log.h"
#include "query/log_text.h"

namespace {

std::mutex& SenderLock() {
    static std::mutex lock;
    return lock;
}

CommSender& Sender() {
    static CommSender sender;
    return sender;
}

}  // namespace

void SetCommSender(CommSender sender) {
    std::lock_guard<std::mutex> guard(SenderLock());
    Sender() = std::move(sender);
}

bool SendThroughCommSender(CApp* app, const std::wstring& className, const std::wstring& host,
                           dui::CStdPtrArray* params, bool wait) {
    if (!IsClassRegistered(className)) {
        LogError(FormatLogText(L"No request class is registered as " + className).c_str());
        return false;
    }
    // The sender is copied under the lock and called after its release, so a slow send blocks
    // nobody and may itself call SetCommSender.
    CommSender sender;
    {
        std::lock_guard<std::mutex> guard(SenderLock());
        sender = Sender();
    }
    if (!sender) {
        LogError(FormatLogText(L"No request can be sent: nothing sends " + className).c_str());
        return false;
    }
    sender(app, className, host, params, wait);
    return true;
}
