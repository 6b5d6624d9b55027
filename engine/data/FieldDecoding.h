#pragma once
// Engine-internal. Stage 3 of loading: field decoding. Every value that expansion queued is
// decoded by the codec of its field's kind (FieldCodecs.h) into the description: numbers,
// vectors, colours and names checked, references resolved to object (and component) indices
// within their own file, templates expanded on first mention, event bindings checked against
// the registered operations of their target's component. A value that fails is left out and
// reported with its file, object path, component and field.

#include <optional>
#include <vector>

#include "engine/data/PrefabExpansion.h"

namespace engine::loader {

class FieldDecoder {
public:
    explicit FieldDecoder(PrefabExpander& expander);

    // Decodes every queued value, then puts each component's fields in declared order.
    void decodeAll();

    // For codecs, while a value decodes:
    void error(const Ctx& c, std::string msg);
    // {"ref": ID[/CHILD/PATH]}, {"prefab": PATH} (a template, when allowed) or null, with
    // "component" for component references; ids are those of the value's own file.
    std::optional<ObjectLink> link(json::Value v, FieldKind kind, const TypeInfo* refType,
                                   const Ctx& ctx, bool allowTemplate = true);
    // [{"target", "component", "operation", "arg"}...]: the operation must be one that the
    // target's component registers, its argument of the operation's kind.
    std::optional<std::vector<BindingDesc>> bindings(json::Value v, const Ctx& ctx);
    const std::filesystem::path& assetsRoot() const { return ex_.assetsRoot(); }

private:
    void decode(const PendingValue& p);
    std::optional<BindingDesc> binding(json::Value v, const Ctx& ctx);
    ObjectDesc& obj(int i) { return d_.objects[static_cast<std::size_t>(i)]; }

    PrefabExpander& ex_;
    SceneDescription& d_;
    int scope_ = 0;  // of the value being decoded
};

}  // namespace engine::loader
