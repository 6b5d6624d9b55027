#pragma once
// Engine-internal. Stage 2 of loading: prefab expansion. The checked raw objects of a file (stage
// 1) become the description's objects, depth first in file order: each prefab instance is the
// prefab's tree (read once through the prefab cache, nested instances and cycles included) with
// the instance's properties, components and overrides on top, and every id resolves within its
// own file. Field values are not decoded here: each is queued with its file's scope for stage 3,
// an override replacing the prefab's value. Templates that fields name ({"prefab": PATH}) are
// expanded on demand, after the scene's objects.

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/SceneSyntax.h"

namespace engine::loader {

// A field value waiting to be decoded: where it goes and where its references resolve.
struct PendingValue {
    int object;
    int component;
    int field;
    json::Value value;
    int scope;                // the file whose ids the value's references name
    const std::string* path;  // the object's path in that file, for messages
};

class PrefabExpander {
public:
    PrefabExpander(PrefabCache& cache, Sink& sink, SceneDescription& desc);

    // Each file that objects come from (the scene, each prefab instance) is a scope of ids.
    int newScope(const File& file);
    // A root or child of the file that `scope` belongs to; -1 when it could not be made.
    int expand(const RawObject& raw, int parent, int scope);
    // A prefab file's root as its own description (tools, templates).
    int expandPrefabRoot(const File& file);
    // The root of the template of a prefab, expanded on first use; -1 (reported) when it cannot.
    int ensureTemplate(const std::string& path, const Ctx& ctx);

    // For decoding: the values queued so far (the list grows while templates expand), the ids
    // of a scope, a child by "A/B" path below an object.
    const std::vector<PendingValue>& pending() const { return pending_; }
    const std::unordered_map<std::string, int>& ids(int scope) const {
        return scopes_[static_cast<std::size_t>(scope)].ids;
    }
    const File& fileOf(int scope) const { return *scopes_[static_cast<std::size_t>(scope)].file; }
    int findChild(int from, std::string_view path) const;
    SceneDescription& description() { return d_; }
    const std::filesystem::path& assetsRoot() const { return cache_.assetsRoot(); }
    void error(const Ctx& c, std::string msg);

private:
    using Pending = PendingValue;
    struct Scope {
        const File* file;
        std::unordered_map<std::string, int> ids;
    };

    ObjectDesc& obj(int i) { return d_.objects[static_cast<std::size_t>(i)]; }
    int newObject(int parent);
    void applyProps(int index, const ObjectProps& p);
    void addComponents(int index, const std::vector<RawComponent>& comps, int scope,
                       const std::string& path);
    // An override replaces the prefab's value, searched from `from` on.
    void setOverride(Pending p, std::size_t from);
    int expandInstance(const RawObject& raw, int parent, int scope);
    void applyOverride(int root, const RawObject& raw, const RawOverride& ov, int scope,
                       const File& here, std::size_t firstPending);

    PrefabCache& cache_;
    Sink& sink_;
    SceneDescription& d_;
    std::deque<Scope> scopes_;
    std::vector<Pending> pending_;
    std::deque<std::string> paths_;   // object paths of overrides, for messages
    std::vector<const File*> stack_;  // prefab instances being expanded, outermost first
    std::unordered_map<std::string, int> templates_;
};

}  // namespace engine::loader
