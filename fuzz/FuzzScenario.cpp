// Scenario lines: words, field references, numbers, vectors and object paths, resolved against a
// small world with named, indexed and typed objects.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/sortie/ScenarioSyntax.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"

namespace {

// The world is built on the first call and kept for the whole process, so all inputs resolve
// against the same objects. It is held by a pointer that is never deleted, so no World destructor
// runs at exit.
engine::World& world() {
    static engine::World* w = [] {
        engine::registerUiTypes();
        auto* made = new engine::World();
        engine::GameObject& canvas = made->createObject("Canvas");
        for (const char* name : {"Panel", "Button", "Label"}) {
            engine::GameObject& child = made->createObject(name, &canvas.transform());
            child.addComponent<engine::Text>();
        }
        made->createObject("Scripts");
        return made;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::World& w = world();
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        // The last line has no newline, and npos + 1 wraps to 0, so substr would return the same
        // text forever; the empty view ends the loop instead.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        std::vector<std::string> words;
        // The text has already moved past this line, so skipping it cannot stall the loop.
        if (sortie::splitWords(line, words)) continue;
        for (const std::string& word : words) {
            long long i = 0;
            float f = 0.0f;
            engine::Vec3 v;
            // Results are ignored: each word goes through every parser, whatever its form.
            sortie::parseInt(word, i);
            sortie::parseFloat(word, f);
            sortie::parseVec3(word, v);
            std::string error;
            if (engine::GameObject* go = sortie::resolvePath(w, word, error)) {
                // With no slash, npos + 1 wraps to 0 and the whole word is parsed; "Canvas/Label"
                // gives "Label".
                if (auto fp = sortie::parseFieldPath(word.substr(word.rfind('/') + 1))) {
                    const sortie::FieldTarget t = sortie::resolveField(*go, *fp, error);
                    if (t.field) {
                        std::string actual;
                        sortie::fieldEquals(t, word, 1e-4f, actual);
                    }
                }
            }
        }
    }
    return 0;
}
