/*
 * Forwards each call to the store that use() last set, held as a plain pointer that is neither
 * owned nor locked here, so the store must outlive its use. A batch keeps the store it began on,
 * even if use() switches before it ends.
 */
#include "engine/prefs/Prefs.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/prefs/SettingsStore.h"

namespace engine {
namespace {

SettingsStore* gStore = nullptr;

void warnDetached() {
    static bool warned = false;
    if (!warned) Log::warning("settings: a write with no settings store open was dropped");
    warned = true;
}

}  // namespace

void Prefs::use(SettingsStore* store) {
    gStore = store;
}
SettingsStore* Prefs::current() {
    return gStore;
}

std::int32_t Prefs::GetInt(std::string_view key) {
    return gStore ? gStore->getInt(key) : 0;
}
std::string Prefs::GetString(std::string_view key) {
    return gStore ? gStore->getString(key) : std::string();
}

void Prefs::SetInt(std::string_view key, std::int32_t value) {
    if (gStore)
        gStore->setInt(key, value);
    else
        warnDetached();
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    if (gStore)
        gStore->setString(key, value);
    else
        warnDetached();
}

Prefs::Batch::Batch()
    : store_(gStore), uncaught_(std::uncaught_exceptions()), open_(gStore != nullptr) {
    if (store_) store_->beginBatch();
}

Prefs::Batch::~Batch() {
    if (!open_) return;
    // More exceptions in flight than at construction means this scope is being unwound. A batch
    // made while another exception is already unwinding compares 1 with 1 and still commits.
    if (std::uncaught_exceptions() > uncaught_)
        cancel();
    else
        commit();
}

bool Prefs::Batch::commit() {
    if (!open_) return false;
    open_ = false;
    return store_->endBatch(true);
}

void Prefs::Batch::cancel() {
    if (!open_) return;
    open_ = false;
    store_->endBatch(false);
}

}  // namespace engine
