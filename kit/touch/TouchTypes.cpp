/*
 * Adds the four touch component types to the engine's type registry, pairing each name with the
 * describe function of its type.
 */
#include "kit/touch/TouchTypes.h"

#include "engine/core/TypeRegistry.h"
#include "kit/touch/TouchButton.h"
#include "kit/touch/TouchControls.h"
#include "kit/touch/TouchLookArea.h"
#include "kit/touch/TouchStick.h"

namespace kit {

void registerTouchTypes() {
    // The initialiser of a function static runs once, so later calls add nothing again.
    static const bool registered = [] {
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        r.add<TouchControls>("TouchControls", &TouchControls::describe);
        r.add<TouchStick>("TouchStick", &TouchStick::describe);
        r.add<TouchLookArea>("TouchLookArea", &TouchLookArea::describe);
        r.add<TouchButton>("TouchButton", &TouchButton::describe);
        return true;
    }();
    (void)registered;
}

}  // namespace kit
