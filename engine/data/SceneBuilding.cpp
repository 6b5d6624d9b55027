// Stage 4 of loading: building. A checked description becomes objects: every object is made
// unborn in file order with its transform, tag, layer, active flag and components, every field
// is written by its kind's codec, then the roots are brought to life in file order. Templates
// ({"prefab": PATH} fields) are made once per world and kept.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/FieldCodecs.h"
#include "engine/data/SceneLoader.h"

namespace engine {

namespace {

using loader::Built;
using loader::fieldCodec;
using loader::FieldCodec;

// Templates live as long as the world: objects kept across scene loads may hold them.
struct TemplateCacheService {
    std::unordered_map<std::string, Ref<GameObject>> byFile;
};

TemplateCacheService& templateCache(World& world) {
    if (auto* s = world.service<TemplateCacheService>()) return *s;
    return world.setService(std::make_shared<TemplateCacheService>());
}

// Makes every object of the description unborn (templates that this world already has are
// reused), fills the fields and records new templates. Nothing is brought to life here.
void build(World& world, const SceneDescription& d, Transform* parent, Built& b) {
    TemplateCacheService& cache = templateCache(world);
    b.description = &d;
    const std::size_t n = d.objects.size();
    b.objects.assign(n, nullptr);
    b.components.assign(n, {});
    std::vector<char> skip(n, 0);
    std::vector<char> templateRoot(n, 0);
    for (const TemplateDesc& t : d.templates) {
        templateRoot[static_cast<std::size_t>(t.root)] = 1;
        auto it = cache.byFile.find(t.file);
        if (it == cache.byFile.end() || !it->second) continue;
        b.objects[static_cast<std::size_t>(t.root)] = it->second.get();
        std::fill(skip.begin() + t.root, skip.begin() + t.end, 1);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (skip[i]) continue;
        const ObjectDesc& o = d.objects[i];
        Transform* p = o.parent >= 0 ? &b.objects[static_cast<std::size_t>(o.parent)]->transform()
                                     : (templateRoot[i] ? nullptr : parent);
        GameObject& go = world.createUnborn(o.name, p);
        go.setTag(o.tag);
        go.setLayer(o.layer);
        if (!o.active) go.setActive(false);
        Transform& t = go.transform();
        t.setLocalPosition(o.position);
        t.setLocalRotation(o.rotation);
        t.setLocalScale(o.scale);
        b.objects[i] = &go;
        auto& made = b.components[i];
        made.reserve(o.components.size());
        for (const ComponentDesc& cd : o.components) {
            std::unique_ptr<Component> c = cd.type->create();
            // Before life: a disabled behaviour wakes but is not enabled.
            if (auto* beh = componentCast<Behaviour>(c.get()))
                beh->setEnabled(cd.enabled);
            else if (!cd.enabled)
                Log::warning(d.file + ": " + d.pathOf(static_cast<int>(i)) + ": " + cd.type->name +
                             " is not a behaviour: \"enabled\": false has no effect");
            made.push_back(&go.attachComponent(std::move(c)));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (skip[i]) continue;
        const auto& descs = d.objects[i].components;
        for (std::size_t k = 0; k < descs.size(); ++k) {
            Component& c = *b.components[i][k];
            for (const FieldValue& v : descs[k].fields) {
                const FieldInfo& f = descs[k].fieldInfo(v);
                const FieldCodec& codec = fieldCodec(f.kind);
                if (f.isArray) {
                    f.resize(c, v.elements.size());
                    for (std::size_t e = 0; e < v.elements.size(); ++e)
                        codec.write(f, f.element(c, e), v.elements[e], b);
                } else if (!v.elements.empty()) {
                    codec.write(f, f.address(c), v.elements[0], b);
                }
            }
        }
    }
    for (const TemplateDesc& t : d.templates)
        if (!skip[static_cast<std::size_t>(t.root)])
            cache.byFile[t.file] = Ref<GameObject>(b.objects[static_cast<std::size_t>(t.root)]);
}

}  // namespace

bool instantiateScene(World& world, const SceneDescription& description, AssetProblems& problems,
                      std::vector<GameObject*>* roots) {
    if (!description.ok) {
        AssetProblem p;
        p.file = description.file;
        p.message = "not instantiated: the file has errors";
        problems.push_back(std::move(p));
        return false;
    }
    Built b;
    build(world, description, nullptr, b);
    for (int r : description.roots) {
        GameObject& root = *b.objects[static_cast<std::size_t>(r)];
        world.bringToLife(root);
        if (roots) roots->push_back(&root);
    }
    return true;
}

GameObject* instantiatePrefabFile(World& world, const std::filesystem::path& assetsRoot,
                                  const std::string& assetPath, AssetProblems& problems,
                                  Transform* parent) {
    ParseOptions options;
    options.assetsRoot = assetsRoot;
    const SceneDescription d = parsePrefabFile(assetPath, problems, options);
    if (!d.ok) return nullptr;
    Built b;
    build(world, d, parent, b);
    GameObject& root = *b.objects[static_cast<std::size_t>(d.roots[0])];
    world.bringToLife(root);
    return &root;
}

GameObject* prefabTemplate(World& world, const std::filesystem::path& assetsRoot,
                           const std::string& assetPath, AssetProblems& problems) {
    TemplateCacheService& cache = templateCache(world);
    const std::string key = loader::fileKey(assetsRoot, assetPath);
    if (auto it = cache.byFile.find(key); it != cache.byFile.end() && it->second)
        return it->second.get();
    ParseOptions options;
    options.assetsRoot = assetsRoot;
    const SceneDescription d = parsePrefabFile(assetPath, problems, options);
    if (!d.ok) return nullptr;
    Built b;
    build(world, d, nullptr, b);
    GameObject* root = b.objects[static_cast<std::size_t>(d.roots[0])];
    cache.byFile[key] = Ref<GameObject>(root);
    return root;
}

}  // namespace engine
