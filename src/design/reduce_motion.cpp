#include "design/reduce_motion.h"

#include <gio/gio.h>

#include <atomic>
#include <mutex>

namespace qs {
namespace {

// -1: follow the desktop, 0: off, 1: on.
std::atomic<int> overrideState{-1};

struct DesktopSettings {
    std::mutex lock;
    GSettings *settings = nullptr; // kept for the process; GLib updates it in place
};

DesktopSettings &desktop()
{
    static DesktopSettings *instance = [] {
        auto *d = new DesktopSettings;
        // g_settings_new aborts on an unknown schema, so look it up first.
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        if (!source)
            return d;
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        if (!schema)
            return d;
        if (g_settings_schema_has_key(schema, "enable-animations"))
            d->settings = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
        return d;
    }();
    return *instance;
}

} // namespace

std::optional<bool> desktopReduceMotion()
{
    DesktopSettings &d = desktop();
    std::lock_guard guard(d.lock);
    if (!d.settings)
        return std::nullopt;
    return !g_settings_get_boolean(d.settings, "enable-animations");
}

bool reduceMotion()
{
    const int forced = overrideState.load();
    if (forced >= 0)
        return forced == 1;
    return desktopReduceMotion().value_or(false);
}

void setReduceMotionOverride(std::optional<bool> on)
{
    overrideState.store(on ? (*on ? 1 : 0) : -1);
}

} // namespace qs
