/*
 * Flattens raw object trees into the description's object list and queues component field values
 * for later decoding. expand() makes plain objects itself and hands a raw object that names a
 * prefab to expandInstance(), which calls expand() on the prefab's root in a new scope and then
 * layers the instance's own data over the result. Templates take the same path through
 * expandPrefabRoot(). Failures are reported to the sink, and -1 stands for an object that could
 * not be made. The queue points at path strings inside the raw objects, so these must outlive it.
 */
#include "engine/data/PrefabExpansion.h"

#include <algorithm>

namespace engine::loader {

namespace {

std::string missingPrefab(const File& pf, const std::string& path) {
    if (!pf.pathError.empty()) return "prefab path '" + path + "': " + pf.pathError;
    return "prefab file '" + path + "' not found (" + pf.display + ")";
}

}  // namespace

PrefabExpander::PrefabExpander(PrefabCache& cache, Sink& sink, SceneDescription& desc)
    : cache_(cache), sink_(sink), d_(desc) {}

int PrefabExpander::newScope(const File& file) {
    // A new scope for each call, even for a file seen before: two instances of one prefab keep
    // separate id maps, so equal ids do not collide.
    scopes_.push_back(Scope{&file, {}});
    return static_cast<int>(scopes_.size()) - 1;
}

// A root or child of the file that `scope` belongs to; -1 when it could not be made.
int PrefabExpander::expand(const RawObject& raw, int parent, int scope) {
    if (!raw.prefab.empty()) return expandInstance(raw, parent, scope);
    const int index = newObject(parent);
    ObjectDesc& o = obj(index);
    o.name = raw.name;
    applyProps(index, raw.props);
    // Ids are only recorded here and looked up at decoding, so a reference may name an object
    // further down the file.
    if (!raw.id.empty()) scopes_[static_cast<std::size_t>(scope)].ids[raw.id] = index;
    addComponents(index, raw.components, scope, raw.path);
    // A child that fails returns -1, which is ignored: its siblings are still expanded.
    for (const RawObject& child : raw.children) expand(child, index, scope);
    return index;
}

// A prefab file's root as its own description (tools, templates by hand).
int PrefabExpander::expandPrefabRoot(const File& file) {
    // Seeded with the file itself, so a prefab that contains itself is caught as a cycle. This
    // overwrites the stack, so it must not run in the middle of another expansion.
    stack_ = {&file};
    const int root = expand(file.roots[0], -1, newScope(file));
    stack_.clear();
    return root;
}

void PrefabExpander::error(const Ctx& c, std::string msg) {
    sink_.add(c.file, c.path, std::string(c.component), c.fieldName(), std::move(msg));
}

// A parent must exist before its children and so has the lower index. build() relies on this when
// it takes the parent's transform in one forward pass.
int PrefabExpander::newObject(int parent) {
    const int index = static_cast<int>(d_.objects.size());
    d_.objects.emplace_back();
    d_.objects.back().parent = parent;
    if (parent >= 0) obj(parent).children.push_back(index);
    return index;
}

// Unset properties leave the object as it is, so nested layers stack up and the outermost
// instance, applied last, wins.
void PrefabExpander::applyProps(int index, const ObjectProps& p) {
    ObjectDesc& o = obj(index);
    if (p.name) o.name = *p.name;
    if (p.tag) o.tag = *p.tag;
    if (p.layer) o.layer = *p.layer;
    if (p.active) o.active = *p.active;
    if (p.position) o.position = *p.position;
    if (p.rotation) o.rotation = *p.rotation;
    if (p.scale) o.scale = *p.scale;
}

void PrefabExpander::addComponents(int index, const std::vector<RawComponent>& comps, int scope,
                                   const std::string& path) {
    for (const RawComponent& rc : comps) {
        // Skipped types leave no gap: the component index below counts what was added, not the
        // position in the raw list.
        if (!rc.type || !rc.type->create) continue;
        ComponentDesc cd;
        cd.type = rc.type;
        cd.enabled = rc.enabled.value_or(true);
        cd.fields.reserve(rc.fields.size());
        obj(index).components.push_back(std::move(cd));
        const int ci = static_cast<int>(obj(index).components.size()) - 1;
        for (const auto& [field, value] : rc.fields)
            pending_.push_back({index, ci, field, value, scope, &path});
    }
}

// An override replaces the prefab's value. Everything it can target was added since the
// instance began (`from`), so only that part of the list is searched.
void PrefabExpander::setOverride(Pending p, std::size_t from) {
    for (std::size_t i = from; i < pending_.size(); ++i) {
        Pending& q = pending_[i];
        if (q.object == p.object && q.component == p.component && q.field == p.field) {
            // The scope and path are replaced along with the value, so references in an override
            // resolve among the ids of the file that wrote it.
            q = p;
            return;
        }
    }
    pending_.push_back(p);
}

int PrefabExpander::findChild(int from, std::string_view path) const {
    int at = from;
    // For "A/B" the first pass looks for A among the children and leaves "B", the second looks for
    // B below A. An empty path gives the start object, a missing name gives -1, and among equal
    // names the first child wins.
    while (!path.empty() && at >= 0) {
        const std::size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        int next = -1;
        for (int c : d_.objects[static_cast<std::size_t>(at)].children)
            if (d_.objects[static_cast<std::size_t>(c)].name == head) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

int PrefabExpander::expandInstance(const RawObject& raw, int parent, int scope) {
    const File& here = fileOf(scope);
    const Ctx ctx{here.display, raw.path, "", "prefab"};
    const File& pf = cache_.get(raw.prefab);
    if (!pf.found) {
        error(ctx, missingPrefab(pf, raw.prefab));
        return -1;
    }
    sink_.addAll(pf.problems);
    if (!pf.usable || pf.roots.empty()) {
        error(ctx, "prefab '" + raw.prefab + "' cannot be used: it has errors");
        return -1;
    }
    // Compared by address, so the cache must return the same File for the same prefab. If A holds
    // B and B holds A, the stack is A, B and the message reads "A -> B -> A".
    if (std::find(stack_.begin(), stack_.end(), &pf) != stack_.end()) {
        std::string chain;
        for (const File* f : stack_) chain += f->assetPath + " -> ";
        error(ctx, "prefab cycle: " + chain + pf.assetPath);
        return -1;
    }
    stack_.push_back(&pf);
    const std::size_t firstPending = pending_.size();
    // The prefab's root goes directly under the instance's parent, with no wrapper object between
    // them.
    const int root = expand(pf.roots[0], parent, newScope(pf));
    stack_.pop_back();
    if (root < 0) return -1;

    applyProps(root, raw.props);
    // The instance's id belongs to the file that places it; an id on the prefab's own root stays
    // in the prefab's scope.
    if (!raw.id.empty()) scopes_[static_cast<std::size_t>(scope)].ids[raw.id] = root;
    addComponents(root, raw.components, scope, raw.path);
    for (const RawOverride& ov : raw.overrides)
        applyOverride(root, raw, ov, scope, here, firstPending);
    // Added children come after the overrides, so override paths are searched in the prefab's own
    // tree only.
    for (const RawObject& child : raw.children) expand(child, root, scope);
    return root;
}

void PrefabExpander::applyOverride(int root, const RawObject& raw, const RawOverride& ov, int scope,
                                   const File& here, std::size_t firstPending) {
    // The queue stores this string's address. A joined path is therefore kept in paths_, a deque,
    // which does not move its elements when it grows.
    const std::string& where =
        ov.childPath.empty() ? raw.path : paths_.emplace_back(raw.path + "/" + ov.childPath);
    const int target = ov.childPath.empty() ? root : findChild(root, ov.childPath);
    if (target < 0) {
        error(Ctx{here.display, raw.path, "", "overrides"}, "override '" + ov.key + "': prefab '" +
                                                                raw.prefab + "' has no object '" +
                                                                ov.childPath + "'");
        return;
    }
    if (!ov.type) {
        applyProps(target, ov.props);
        return;
    }
    const Ctx ctx{here.display, where, ov.type->name, ov.fieldName};
    ObjectDesc& o = obj(target);
    int ci = -1;
    for (std::size_t i = 0; i < o.components.size(); ++i)
        if (o.components[i].type->isA(*ov.type)) {
            ci = static_cast<int>(i);
            break;
        }
    if (ci < 0) {
        error(ctx, "override '" + ov.key + "': the object has no " + ov.type->name + " component");
        return;
    }
    const TypeInfo& actual = *o.components[static_cast<std::size_t>(ci)].type;
    const int field = fieldIndex(actual, ov.fieldName);
    // A name that is no field of the actual type sets the enabled flag, at once and not through
    // the queue.
    if (field < 0) {
        o.components[static_cast<std::size_t>(ci)].enabled = ov.value.asBool();
        return;
    }
    setOverride({target, ci, field, ov.value, scope, &where}, firstPending);
}

int PrefabExpander::ensureTemplate(const std::string& path, const Ctx& ctx) {
    const File& pf = cache_.get(path);
    if (auto it = templates_.find(pf.key); it != templates_.end()) return it->second;
    // Entered before any check, so a failed template is remembered as -1 and later requests return
    // that without trying again.
    templates_[pf.key] = -1;
    if (!pf.found) {
        error(ctx, missingPrefab(pf, path));
        return -1;
    }
    sink_.addAll(pf.problems);
    if (!pf.usable || pf.roots.empty()) {
        error(ctx, "prefab '" + path + "' cannot be used: it has errors");
        return -1;
    }
    const int root = expandPrefabRoot(pf);
    if (root < 0) return -1;
    // The root is made first and its descendants follow without a break, so root and end bound the
    // template's objects: with 10 objects before it, a template of 3 gets root 10 and end 13.
    // build() skips that range when the world already has the template.
    d_.templates.push_back({path, pf.key, root, static_cast<int>(d_.objects.size())});
    templates_[pf.key] = root;
    return root;
}

}  // namespace engine::loader
