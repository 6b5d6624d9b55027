/*
 * Turns a glTF 2.0 binary into a Model and computes skinning matrices from it. Both loadModel and
 * ModelCache::get fetch the bytes and hand them to parseModel, which lets tinygltf decode the file
 * and then runs one Builder over the result. The Builder fills the Model in a fixed order:
 * materials, skin, node tree, regrouped index runs, animations; later steps depend on tables left
 * by earlier ones. Accessor data mostly passes through AccessorReader, which checks ranges once so
 * that the loops need not. At run time Model::pose samples a clip through sample() and walks the
 * joints in their parents-first order.
 */
#include "engine/render/Model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "engine/core/AssetPath.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Right-handed glTF to our left-handed space: mirror x.
Vec3 mirror(Vec3 v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x leaves turns about x alone and reverses those about y and z, hence the two sign
// changes. It matches what the matrix overload does to the same rotation.
Quat mirror(Quat q) {
    return Quat(q.w, q.x, -q.y, -q.z);
}
// The mirror is its own inverse, so (s*a*s)*(s*b*s) equals s*(a*b)*s: mirrored poses can be
// multiplied down the tree without converting back. A translation of (1, 2, 3) becomes (-1, 2, 3).
Mat4 mirror(const Mat4& m) {
    const Mat4 s = glm::scale(Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f));
    return s * m * s;
}

// Scales first, then rotates, then translates. With scale 2, no rotation and translation (5, 0,
// 0), the point (1, 0, 0) lands at (7, 0, 0).
Mat4 trs(Vec3 t, Quat r, Vec3 s) {
    return glm::translate(Mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(Mat4(1.0f), s);
}

struct NodePose {
    Vec3 t{0.0f};
    // The constructor takes w first, so this is the identity rotation.
    Quat r{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 s{1.0f};
};

// A node's local pose, already mirrored.
NodePose localPose(const tinygltf::Node& n) {
    NodePose p;
    // A node gives either a full matrix or separate parts. Both glTF and glm store matrices by
    // column, so the 16 values are copied straight across.
    if (n.matrix.size() == 16) {
        Mat4 m;
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
        m = mirror(m);
        p.t = Vec3(m[3]);
        // The lengths of the first three columns are the scale. Dividing them out leaves a pure
        // rotation, which quat_cast needs to give a unit quaternion.
        p.s = Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
        const glm::mat3 r{Vec3(m[0]) / p.s.x, Vec3(m[1]) / p.s.y, Vec3(m[2]) / p.s.z};
        p.r = glm::quat_cast(r);
        return p;
    }
    if (n.translation.size() == 3)
        p.t =
            mirror(Vec3(static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                        static_cast<float>(n.translation[2])));
    // glTF stores x, y, z, w while the constructor wants w first, so element 3 leads.
    if (n.rotation.size() == 4)
        p.r = mirror(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                          static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    // Scale needs no mirroring: a diagonal matrix is unchanged by negating x on both sides. Parts
    // the node leaves out keep the identity defaults of NodePose.
    if (n.scale.size() == 3)
        p.s = Vec3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                   static_cast<float>(n.scale[2]));
    return p;
}

// Reads accessor element `i` as up to four floats (normalised integers are scaled to 0..1).
class AccessorReader {
public:
    // Each early return leaves data_ null, which ok() reports; callers pass -1 for an absent
    // attribute and rely on that. The reader points into the glTF model's own buffer, so it must
    // not outlive that model.
    AccessorReader(const tinygltf::Model& m, int index) {
        if (index < 0 || index >= static_cast<int>(m.accessors.size())) return;
        const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return;
        const tinygltf::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) return;
        const std::vector<unsigned char>& b = m.buffers[static_cast<std::size_t>(v.buffer)].data;
        components_ = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
        componentSize_ =
            tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
        if (components_ <= 0 || componentSize_ <= 0) return;
        type_ = a.componentType;
        normalized_ = a.normalized;
        count_ = a.count;
        // A byteStride of zero means tightly packed elements, so the stride is then the element's
        // own size.
        stride_ =
            v.byteStride ? v.byteStride : static_cast<std::size_t>(components_ * componentSize_);
        const std::size_t start = v.byteOffset + a.byteOffset;
        // The last element needs only its own bytes, not a whole stride. Three 12-byte positions
        // interleaved at stride 32 from offset 0 need 32 * 2 + 12 = 76 bytes, not 96.
        const std::size_t need = count_ == 0
                                     ? 0
                                     : start + stride_ * (count_ - 1) +
                                           static_cast<std::size_t>(components_ * componentSize_);
        // The end offset is counted from the start of the buffer, so it is held against both the
        // buffer's size and the end of the view within it.
        if (need > b.size() || need > v.byteOffset + v.byteLength) {
            count_ = 0;  // an accessor that runs past its buffer is treated as missing
            return;
        }
        data_ = b.data() + start;
    }

    bool ok() const { return data_ != nullptr; }
    std::size_t count() const { return count_; }
    int components() const { return components_; }

    // Needs ok() and i < count(); neither is checked here. Components the accessor lacks stay 0,
    // and those past the fourth are not read, which is why matrices go through columnOf instead.
    Vec4 get(std::size_t i) const {
        Vec4 out(0.0f);
        const unsigned char* p = data_ + i * stride_;
        for (int c = 0; c < std::min(components_, 4); ++c)
            out[c] = component(p + c * componentSize_);
        return out;
    }
    // Vertex indices stay integers here instead of going through get(), because a float holds
    // whole numbers exactly only up to 16777216.
    std::uint32_t index(std::size_t i) const {
        const unsigned char* p = data_ + i * stride_;
        switch (type_) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return *p;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return v;
            }
            default: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
        }
    }

private:
    float component(const unsigned char* p) const {
        switch (type_) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                // Copied with memcpy because the bytes may not be aligned for the type, here and
                // in the wider integer cases.
                std::memcpy(&f, p, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized_ ? *p / 255.0f : *p;
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<std::int8_t>(*p);
                // The signed range has one more negative value than positive ones: -128 / 127 is
                // about -1.008, so it is clamped and both -128 and -127 read as -1. The 16-bit
                // case does the same.
                return normalized_ ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return normalized_ ? v / 65535.0f : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                return normalized_ ? std::max(v / 32767.0f, -1.0f) : v;
            }
            default: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return static_cast<float>(v);
            }
        }
    }

    const unsigned char* data_ = nullptr;
    std::size_t count_ = 0, stride_ = 0;
    int components_ = 0, componentSize_ = 0, type_ = 0;
    bool normalized_ = false;
};

// Returns an empty texture, with rgba empty, for anything but 8-bit images of one to four channels
// or when the pixel data is too short. Builder::texture tests for that emptiness.
ModelTexture toRgba(const tinygltf::Image& image) {
    ModelTexture t;
    if (image.width <= 0 || image.height <= 0 || image.bits != 8 || image.component < 1 ||
        image.component > 4)
        return t;
    const auto n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const auto c = static_cast<std::size_t>(image.component);
    if (image.image.size() < n * c) return t;
    t.width = image.width;
    t.height = image.height;
    t.rgba.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* s = &image.image[i * c];
        std::uint8_t* d = &t.rgba[i * 4];
        d[0] = s[0];
        // One or two channels mean grey, so the grey value is repeated into green and blue.
        d[1] = c >= 3 ? s[1] : s[0];
        d[2] = c >= 3 ? s[2] : s[0];
        // In a two-channel image the second channel is alpha; with one or three channels the pixel
        // is opaque. A grey-alpha pixel (90, 40) becomes (90, 90, 90, 40).
        d[3] = c == 4 ? s[3] : (c == 2 ? s[1] : 255);
    }
    return t;
}

// Holds references to both models and gathers state in its maps and raw_, so an instance serves a
// single build() into an empty Model.
class Builder {
public:
    Builder(const tinygltf::Model& g, Model& out) : g_(g), out_(out) {}

    // The order matters. addMesh checks material numbers against the finished list, visit and
    // skinJoint use the joint table from readSkin, and finishPrimitives needs the runs of all
    // meshes. On false the output is half filled and must be dropped, as parseModel does.
    bool build(std::string& error) {
        readMaterials();
        if (!g_.skins.empty() && !readSkin(g_.skins[0], error)) return false;
        // A file that names no default scene has -1 here and falls back to its first one.
        const int sceneIndex = g_.defaultScene >= 0 ? g_.defaultScene : 0;
        if (!g_.scenes.empty() && sceneIndex < static_cast<int>(g_.scenes.size())) {
            for (int n : g_.scenes[static_cast<std::size_t>(sceneIndex)].nodes)
                if (!visit(n, Mat4(1.0f), 0, error)) return false;
        } else {
            for (std::size_t n = 0; n < g_.nodes.size(); ++n)
                if (!visit(static_cast<int>(n), Mat4(1.0f), 0, error)) return false;
        }
        if (out_.indices.empty()) {
            error = "holds no triangles";
            return false;
        }
        finishPrimitives();
        readAnimations();
        return true;
    }

private:
    void readMaterials() {
        for (const tinygltf::Material& m : g_.materials) {
            ModelMaterial mat;
            mat.name = m.name;
            const auto& pbr = m.pbrMetallicRoughness;
            if (pbr.baseColorFactor.size() == 4)
                mat.baseColor = Color(static_cast<float>(pbr.baseColorFactor[0]),
                                      static_cast<float>(pbr.baseColorFactor[1]),
                                      static_cast<float>(pbr.baseColorFactor[2]),
                                      static_cast<float>(pbr.baseColorFactor[3]));
            mat.metallic = static_cast<float>(pbr.metallicFactor);
            mat.roughness = static_cast<float>(pbr.roughnessFactor);
            if (m.emissiveFactor.size() == 3)
                mat.emissive = Vec3(static_cast<float>(m.emissiveFactor[0]),
                                    static_cast<float>(m.emissiveFactor[1]),
                                    static_cast<float>(m.emissiveFactor[2]));
            mat.baseColorTexture = texture(pbr.baseColorTexture.index);
            mat.normalTexture = texture(m.normalTexture.index);
            mat.normalScale = static_cast<float>(m.normalTexture.scale);
            mat.doubleSided = m.doubleSided;
            // Only BLEND sets the flag; the other alpha modes leave it false.
            mat.blend = m.alphaMode == "BLEND";
            out_.materials.push_back(std::move(mat));
        }
        // Guarantees that material 0 exists, which addMesh falls back to for primitives without a
        // valid material.
        if (out_.materials.empty()) out_.materials.push_back(ModelMaterial{"default"});
    }

    // Our texture index for a glTF texture index; each image is decoded once.
    int texture(int gltfTexture) {
        if (gltfTexture < 0 || gltfTexture >= static_cast<int>(g_.textures.size())) return -1;
        const int source = g_.textures[static_cast<std::size_t>(gltfTexture)].source;
        if (source < 0 || source >= static_cast<int>(g_.images.size())) return -1;
        // Keyed by image, not by glTF texture, so two textures that share an image share one entry
        // in the output.
        if (auto it = images_.find(source); it != images_.end()) return it->second;
        ModelTexture t = toRgba(g_.images[static_cast<std::size_t>(source)]);
        // The failure is stored too: an unusable image is not converted again for the next
        // material that names it.
        if (t.rgba.empty()) return images_[source] = -1;
        out_.textures.push_back(std::move(t));
        return images_[source] = static_cast<int>(out_.textures.size()) - 1;
    }

    bool readSkin(const tinygltf::Skin& skin, std::string& error) {
        // Model::pose works in fixed arrays of kMaxJoints entries, so this limit is what keeps its
        // indexing in range. It also lets a joint number fit the 8-bit fields of ModelVertex.
        if (skin.joints.size() > static_cast<std::size_t>(Model::kMaxJoints)) {
            error = "has " + std::to_string(skin.joints.size()) + " joints (at most " +
                    std::to_string(Model::kMaxJoints) + ")";
            return false;
        }
        // Parents before children: order joints by depth from the root.
        std::map<int, int> parentOf;
        // glTF lists only children, so the parent links are inverted once here for the walks up
        // the tree below.
        for (std::size_t n = 0; n < g_.nodes.size(); ++n)
            for (int c : g_.nodes[n].children) parentOf[c] = static_cast<int>(n);
        auto depth = [&](int node) {
            int d = 0;
            for (auto it = parentOf.find(node); it != parentOf.end();
                 it = parentOf.find(it->second))
                ++d;
            return d;
        };
        std::vector<int> order(skin.joints.begin(), skin.joints.end());
        // A parent is always less deep than its child, so it sorts earlier; joints of equal depth
        // keep the file's order. If skin.joints is {7, 4} and node 4 is the parent of 7, the order
        // becomes {4, 7}.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return depth(a) < depth(b); });
        AccessorReader ibm(g_, skin.inverseBindMatrices);
        std::map<int, std::size_t> skinSlot;
        // Inverse bind matrices follow the order of skin.joints, not the sorted one, so each
        // node's original slot is kept to find its matrix.
        for (std::size_t i = 0; i < skin.joints.size(); ++i) skinSlot[skin.joints[i]] = i;
        for (int node : order) {
            if (node < 0 || node >= static_cast<int>(g_.nodes.size())) {
                error = "has a joint that is not a node";
                return false;
            }
            ModelJoint j;
            const tinygltf::Node& n = g_.nodes[static_cast<std::size_t>(node)];
            j.name = n.name;
            const NodePose p = localPose(n);
            j.translation = p.t;
            j.rotation = p.r;
            j.scale = p.s;
            const std::size_t slot = skinSlot[node];
            // With no matrix for the slot, inverseBind keeps its identity default.
            if (ibm.ok() && slot < ibm.count()) {
                Mat4 m;
                // A mat4 accessor reads as 16 floats: four columns of four.
                for (int c = 0; c < 4; ++c) m[c] = columnOf(skin.inverseBindMatrices, slot, c);
                // Conjugated like the joint poses, so that the product of joint pose and inverse
                // bind acts on mirrored vertices.
                j.inverseBind = mirror(m);
            }
            jointOfNode_[node] = static_cast<int>(out_.joints.size());
            out_.joints.push_back(std::move(j));
        }
        // Only a direct parent that is itself a joint is linked. The others keep parent -1, and
        // Model::pose starts those from skeletonRoot.
        for (std::size_t i = 0; i < order.size(); ++i) {
            auto it = parentOf.find(order[i]);
            if (it != parentOf.end() && jointOfNode_.count(it->second))
                out_.joints[i].parent = jointOfNode_[it->second];
        }
        // The nodes above the root joint (an armature object) still move the whole skeleton.
        const int root = order.front();
        Mat4 above(1.0f);
        // Climbs from the root joint's parent to the top, each ancestor multiplying from the left.
        // With parent P and grandparent G the result is G * P.
        for (auto it = parentOf.find(root); it != parentOf.end(); it = parentOf.find(it->second)) {
            const NodePose p = localPose(g_.nodes[static_cast<std::size_t>(it->second)]);
            above = trs(p.t, p.r, p.s) * above;
        }
        out_.skeletonRoot = above;
        skin_ = true;
        return true;
    }

    // Column c of element `i` of a MAT4 accessor.
    Vec4 columnOf(int accessor, std::size_t i, int c) const {
        const tinygltf::Accessor& a = g_.accessors[static_cast<std::size_t>(accessor)];
        const tinygltf::BufferView& v = g_.bufferViews[static_cast<std::size_t>(a.bufferView)];
        const std::vector<unsigned char>& b = g_.buffers[static_cast<std::size_t>(v.buffer)].data;
        const std::size_t stride = v.byteStride ? v.byteStride : 64;
        const std::size_t at =
            v.byteOffset + a.byteOffset + i * stride + static_cast<std::size_t>(c) * 16;
        Vec4 out(0.0f);
        if (at + 16 <= b.size()) std::memcpy(glm::value_ptr(out), b.data() + at, 16);
        return out;
    }

    bool visit(int node, const Mat4& parent, int depth, std::string& error) {
        // The depth limit turns a cycle among child links into an error instead of endless
        // recursion. Nodes down to depth 64 are accepted.
        if (node < 0 || node >= static_cast<int>(g_.nodes.size()) || depth > 64) {
            error = "has a broken node tree";
            return false;
        }
        const tinygltf::Node& n = g_.nodes[static_cast<std::size_t>(node)];
        const NodePose p = localPose(n);
        const Mat4 world = parent * trs(p.t, p.r, p.s);
        if (n.mesh >= 0 && n.mesh < static_cast<int>(g_.meshes.size())) {
            // Skinned meshes ignore their node's pose (the joints place them).
            const bool skinned = skin_ && n.skin >= 0;
            if (!addMesh(g_.meshes[static_cast<std::size_t>(n.mesh)], skinned ? Mat4(1.0f) : world,
                         skinned, error))
                return false;
        }
        for (int c : n.children)
            if (!visit(c, world, depth + 1, error)) return false;
        return true;
    }

    bool addMesh(const tinygltf::Mesh& mesh, const Mat4& m, bool skinned, std::string& error) {
        // Normals need the inverse transpose rather than the matrix itself, because uneven scale
        // would tilt them off their surface.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
        for (const tinygltf::Primitive& prim : mesh.primitives) {
            // Points, lines, strips and fans are skipped without an error; a file holding nothing
            // else fails in build() for want of triangles.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES) continue;
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return AccessorReader(g_, it == prim.attributes.end() ? -1 : it->second);
            };
            const AccessorReader pos = attr("POSITION");
            if (!pos.ok()) {
                error = "mesh \"" + mesh.name + "\" has no positions";
                return false;
            }
            const AccessorReader nrm = attr("NORMAL"), uv = attr("TEXCOORD_0");
            const AccessorReader joints = attr("JOINTS_0"), weights = attr("WEIGHTS_0");
            // Indices in the file count from the primitive's own first vertex, so this offset is
            // added to place them in the shared array. With 100 vertices already stored, the
            // triangle 0, 1, 2 becomes 100, 101, 102.
            const auto base = static_cast<std::uint32_t>(out_.vertices.size());
            for (std::size_t i = 0; i < pos.count(); ++i) {
                ModelVertex v;
                v.position = mirror(Vec3(m * Vec4(Vec3(pos.get(i)), 1.0f)));
                if (nrm.ok() && i < nrm.count())
                    v.normal = mirror(glm::normalize(normalMatrix * Vec3(nrm.get(i))));
                if (uv.ok() && i < uv.count()) v.uv = Vec2(uv.get(i));
                if (skinned && joints.ok() && weights.ok() && i < joints.count() &&
                    i < weights.count()) {
                    const Vec4 j = joints.get(i);
                    for (int k = 0; k < 4; ++k) {
                        const int node = skinJoint(static_cast<int>(j[k]));
                        // A joint number outside the skin falls back to joint 0 while its weight
                        // is kept.
                        v.joints[k] = static_cast<std::uint8_t>(node < 0 ? 0 : node);
                    }
                    v.weights = weights.get(i);
                    const float sum = v.weights.x + v.weights.y + v.weights.z + v.weights.w;
                    // Scales the weights to add up to 1, so (2, 1, 1, 0) becomes (0.5, 0.25, 0.25,
                    // 0). A vertex whose weights are all zero follows its first joint fully.
                    v.weights = sum > 0.0f ? v.weights / sum : Vec4(1, 0, 0, 0);
                }
                out_.vertices.push_back(v);
            }
            ModelPrimitive p;
            p.firstIndex = static_cast<std::uint32_t>(out_.indices.size());
            p.material =
                prim.material >= 0 && prim.material < static_cast<int>(out_.materials.size())
                    ? prim.material
                    : 0;
            const AccessorReader idx(g_, prim.indices);
            // Without an index accessor the vertices are taken in order, three to a triangle.
            const std::size_t n = idx.ok() ? idx.count() : pos.count();
            // Leftover indices that do not complete a triangle are dropped: with n = 7 the loop
            // runs for i = 0 and 3 only.
            for (std::size_t i = 0; i + 2 < n; i += 3) {
                std::uint32_t t[3];
                for (int k = 0; k < 3; ++k) {
                    t[k] = idx.ok() ? idx.index(i + static_cast<std::size_t>(k))
                                    : static_cast<std::uint32_t>(i + static_cast<std::size_t>(k));
                    // Checked before base is added, since a larger value could otherwise land on a
                    // vertex of another primitive.
                    if (t[k] >= pos.count()) {
                        error = "mesh \"" + mesh.name + "\" has an index past its vertices";
                        return false;
                    }
                }
                // Mirrored data seen through our left-handed projection keeps glTF's
                // counter-clockwise front faces: the winding stays.
                out_.indices.insert(out_.indices.end(), {base + t[0], base + t[1], base + t[2]});
            }
            p.indexCount = static_cast<std::uint32_t>(out_.indices.size()) - p.firstIndex;
            // Empty runs are left out, so finishPrimitives makes no primitive without indices.
            if (p.indexCount) raw_.push_back(p);
        }
        return true;
    }

    // JOINTS_0 holds indices into skin.joints; ours are reordered parents-first.
    int skinJoint(int skinIndex) const {
        const tinygltf::Skin& s = g_.skins[0];
        if (skinIndex < 0 || skinIndex >= static_cast<int>(s.joints.size())) return -1;
        auto it = jointOfNode_.find(s.joints[static_cast<std::size_t>(skinIndex)]);
        return it == jointOfNode_.end() ? -1 : it->second;
    }

    // Regroups the index runs so that each material is one contiguous run.
    void finishPrimitives() {
        // Index runs (first, count, material) of (0, 6, 1), (6, 3, 0) and (9, 3, 1) end up as the
        // primitives (0, 3, 0) and (3, 9, 1). The stable sort keeps file order within a material.
        std::stable_sort(raw_.begin(), raw_.end(),
                         [](const ModelPrimitive& a, const ModelPrimitive& b) {
                             return a.material < b.material;
                         });
        std::vector<std::uint32_t> indices;
        indices.reserve(out_.indices.size());
        for (const ModelPrimitive& p : raw_) {
            if (out_.primitives.empty() || out_.primitives.back().material != p.material)
                out_.primitives.push_back(
                    {static_cast<std::uint32_t>(indices.size()), 0, p.material});
            // Reads by the old positions, so the regrouped indices go to a separate array that
            // replaces out_.indices only after the loop. Vertices do not move, so the index values
            // stay valid.
            indices.insert(indices.end(), out_.indices.begin() + p.firstIndex,
                           out_.indices.begin() + p.firstIndex + p.indexCount);
            out_.primitives.back().indexCount += p.indexCount;
        }
        out_.indices = std::move(indices);
        // Starts inside out so that the first vertex sets both corners. There is at least one,
        // because build() has already turned away a model without triangles.
        Aabb b{Vec3(kBig), Vec3(-kBig)};
        for (const ModelVertex& v : out_.vertices) {
            b.min = glm::min(b.min, v.position);
            b.max = glm::max(b.max, v.position);
        }
        out_.bounds = b;
    }

    void readAnimations() {
        // Channels address joints only, so a model without a skin gets no clips.
        if (!skin_) return;
        for (const tinygltf::Animation& a : g_.animations) {
            ModelAnimation clip;
            clip.name = a.name;
            for (const tinygltf::AnimationChannel& c : a.channels) {
                // Channels aimed at nodes outside the skeleton are dropped, but the clip itself is
                // still kept.
                auto joint = jointOfNode_.find(c.target_node);
                if (joint == jointOfNode_.end() || c.sampler < 0 ||
                    c.sampler >= static_cast<int>(a.samplers.size()))
                    continue;
                AnimationChannel ch;
                ch.joint = joint->second;
                if (c.target_path == "translation")
                    ch.path = ChannelPath::Translation;
                else if (c.target_path == "rotation")
                    ch.path = ChannelPath::Rotation;
                else if (c.target_path == "scale")
                    ch.path = ChannelPath::Scale;
                else
                    continue;
                const tinygltf::AnimationSampler& s =
                    a.samplers[static_cast<std::size_t>(c.sampler)];
                if (s.interpolation == "CUBICSPLINE") continue;  // our exporter bakes to LINEAR
                ch.step = s.interpolation == "STEP";
                const AccessorReader in(g_, s.input), out(g_, s.output);
                // sample() reads the first and last key without checking, so a channel must have
                // at least one key and a value for every key time.
                if (!in.ok() || !out.ok() || in.count() == 0 || out.count() < in.count()) continue;
                for (std::size_t i = 0; i < in.count(); ++i) {
                    ch.times.push_back(in.get(i).x);
                    Vec4 v = out.get(i);
                    if (ch.path == ChannelPath::Translation) v = Vec4(mirror(Vec3(v)), 0.0f);
                    // The same sign changes as the quaternion mirror, here in x, y, z, w order.
                    // Scale values pass through unchanged.
                    if (ch.path == ChannelPath::Rotation) v = Vec4(v.x, -v.y, -v.z, v.w);
                    ch.values.push_back(v);
                }
                // The clip lasts until the latest final key among its channels; shorter channels
                // hold their last value.
                clip.duration = std::max(clip.duration, ch.times.back());
                clip.channels.push_back(std::move(ch));
            }
            out_.animations.push_back(std::move(clip));
        }
    }

    static constexpr float kBig = 1e30f;
    const tinygltf::Model& g_;
    Model& out_;
    std::map<int, int> images_;
    // From glTF node number to index in out_.joints; filled by readSkin and read by skinJoint and
    // readAnimations.
    std::map<int, int> jointOfNode_;
    // One run per non-empty primitive in visiting order, with positions into the index array
    // before regrouping.
    std::vector<ModelPrimitive> raw_;
    bool skin_ = false;
};

// Needs at least one key. Times outside the keys return the nearest end value, which also ensures
// that the search below finds a key on either side of t.
Vec4 sample(const AnimationChannel& c, float t) {
    if (t <= c.times.front()) return c.values.front();
    if (t >= c.times.back()) return c.values.back();
    const auto it = std::upper_bound(c.times.begin(), c.times.end(), t);
    // The first key later than t. With times {0, 1, 2} and t = 1.5, i is 2, so keys 1 and 2 are
    // blended with f = 0.5. At exactly t = 1, f is 0 and key 1 is returned.
    const auto i = static_cast<std::size_t>(it - c.times.begin());
    const Vec4& a = c.values[i - 1];
    if (c.step) return a;
    const Vec4& b = c.values[i];
    const float span = c.times[i] - c.times[i - 1];
    const float f = span > 0.0f ? (t - c.times[i - 1]) / span : 0.0f;
    if (c.path != ChannelPath::Rotation) return a + (b - a) * f;
    // Rotations are stored x, y, z, w but built w first, so the order is swapped going in and
    // restored on return.
    const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), f);
    return Vec4(q.x, q.y, q.z, q.w);
}

}  // namespace

// Moves the centre and widens the half-size by the absolute matrix entries, which avoids
// transforming eight corners. m[j][i] is row i of column j. A quarter turn about z takes
// half-sizes (2, 1, 0) to (1, 2, 0).
Aabb Aabb::transformed(const Mat4& m) const {
    const Vec3 c = Vec3(m * Vec4(centre(), 1.0f));
    const Vec3 e = extents();
    Vec3 r(0.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += std::fabs(m[j][i]) * e[j];
    return {c - r, c + r};
}

const ModelAnimation* Model::animation(std::string_view name) const {
    // Asked every frame for every skinned model: compared in place, nothing allocated.
    auto same = [](char a, char b) {
        // tolower is undefined for negative values, which a plain char above 127 may have, hence
        // the cast.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    // The size test comes first because std::equal takes its length from name alone and would run
    // past a shorter clip name. If two clips share a name, the first wins.
    for (const ModelAnimation& a : animations)
        if (a.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), a.name.begin(), same))
            return &a;
    return nullptr;
}

void Model::pose(const ModelAnimation* clip, float seconds, std::span<Mat4> out) const {
    // A span shorter than the skeleton gets only the first joints, which is still consistent
    // because parents come earlier.
    const std::size_t n = std::min(out.size(), joints.size());
    // Local poses: the rest pose with the clip's channels laid over it.
    struct Local {
        Vec3 t, s;
        Quat r;
    };
    // Fixed arrays on the stack spare a heap allocation on each call.
    Local local[kMaxJoints];
    for (std::size_t i = 0; i < n; ++i)
        local[i] = {joints[i].translation, joints[i].scale, joints[i].rotation};
    if (clip) {
        // Time does not wrap here: past the end the last pose holds, so a looping caller has to
        // wrap seconds itself.
        const float t = std::clamp(seconds, 0.0f, clip->duration);
        for (const AnimationChannel& c : clip->channels) {
            if (c.joint < 0 || static_cast<std::size_t>(c.joint) >= n) continue;
            const Vec4 v = sample(c, t);
            Local& l = local[c.joint];
            switch (c.path) {
                case ChannelPath::Translation:
                    l.t = Vec3(v);
                    break;
                case ChannelPath::Scale:
                    l.s = Vec3(v);
                    break;
                case ChannelPath::Rotation:
                    // Interpolated or stored keys may be slightly off unit length, and mat4_cast
                    // would turn that into unwanted scaling.
                    l.r = glm::normalize(Quat(v.w, v.x, v.y, v.z));
                    break;
            }
        }
    }
    Mat4 global[kMaxJoints];
    for (std::size_t i = 0; i < n; ++i) {
        const Mat4 m = trs(local[i].t, local[i].r, local[i].s);
        const int p = joints[i].parent;
        // global[p] is already computed because a parent's index is lower than its child's;
        // reordering joints would read an unset matrix.
        global[i] = (p >= 0 ? global[p] : skeletonRoot) * m;
        out[i] = global[i] * joints[i].inverseBind;
    }
}

namespace {

// Everything the Model keeps is copied out of g, which dies on return. The name, a path or an
// asset path, goes in front of every error.
std::shared_ptr<const Model> parseModel(const std::string& bytes, const std::string& name,
                                        std::string& error) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model g;
    std::string err, warn;
    const bool ok = loader.LoadBinaryFromMemory(
        &g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<unsigned int>(bytes.size()));
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
        error = name + ": not a readable glTF binary" + (err.empty() ? "" : " (" + err + ")");
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    Builder b(g, *model);
    std::string why;
    if (!b.build(why)) {
        error = name + ": " + why;
        return nullptr;
    }
    return model;
}

}  // namespace

std::shared_ptr<const Model> loadModel(const std::filesystem::path& file, std::string& error) {
    std::string bytes, why;
    if (!readRegularFile(file, bytes, why)) {
        error = file.string() + ": " + why;
        return nullptr;
    }
    return parseModel(bytes, file.string(), error);
}

// Entries are keyed by the exact string and never evicted, so two spellings of one path load
// twice. The map has no lock, so calls must not overlap between threads.
std::shared_ptr<const Model> ModelCache::get(const std::string& assetPath) {
    if (auto it = models_.find(assetPath); it != models_.end()) return it->second;
    // Scene files name models under the assets root; nothing outside it is read.
    std::string bytes, error;
    std::shared_ptr<const Model> model;
    // The two messages differ because parseModel already puts the asset path in its error.
    if (!readAssetFile(root_, assetPath, bytes, error))
        Log::error("render: model \"" + assetPath + "\": " + error);
    else if (!(model = parseModel(bytes, assetPath, error)))
        Log::error("render: " + error);
    // A null model is stored as well, and the lookup at the top then returns it without reading or
    // logging again.
    models_.emplace(assetPath, model);
    return model;
}

}  // namespace engine
