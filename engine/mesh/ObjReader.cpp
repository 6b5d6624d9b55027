/*
 * Reads the vertex positions and faces of a text OBJ file into a triangle mesh, skipping other
 * line kinds. readObj() takes each line apart with nextToken(), which consumes the view it is
 * given, and passes the pieces to parseFloat() and parseIndex(). Results go straight into the
 * caller's mesh, and a reported failure empties it again.
 */
#include "engine/mesh/ObjReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
namespace {

std::string_view nextToken(std::string_view& s) {
    // Treating \r as a blank lets files with Windows line ends parse the same way. An empty token
    // signals the end of the line.
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) {
        s = {};
        return {};
    }
    std::size_t e = s.find_first_of(" \t\r", b);
    if (e == std::string_view::npos) e = s.size();
    std::string_view tok = s.substr(b, e - b);
    s.remove_prefix(e);
    return tok;
}

bool parseFloat(std::string_view tok, float& out) {
    // from_chars for float is in libstdc++ 11+; strtof needs a terminated copy.
    const auto [ptr, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), out);
    // The whole token must be consumed, so "1.5x" fails instead of reading as 1.5.
    return ec == std::errc() && ptr == tok.data() + tok.size();
}

// "7", "7/2", "7/2/3", "7//3"; negative numbers count back from the last vertex.
bool parseIndex(std::string_view tok, std::size_t vertexCount, std::uint32_t& out) {
    const std::string_view head = tok.substr(0, tok.find('/'));
    long v = 0;
    const auto [ptr, ec] = std::from_chars(head.data(), head.data() + head.size(), v);
    if (ec != std::errc() || ptr != head.data() + head.size() || v == 0) return false;
    // With 5 vertices read so far, "1" gives 0 and "-1" gives 5 - 1 = 4, while "6", "-6" and "0"
    // are rejected. A face can thus refer only to vertices on earlier lines.
    const long index = v > 0 ? v - 1 : long(vertexCount) + v;
    if (index < 0 || std::size_t(index) >= vertexCount) return false;
    out = std::uint32_t(index);
    return true;
}

}  // namespace

bool readObj(const std::filesystem::path& path, TriangleMesh& mesh, std::string* error) {
    mesh.vertices.clear();
    mesh.indices.clear();
    auto fail = [&](std::size_t line, const std::string& what) {
        mesh.vertices.clear();
        mesh.indices.clear();
        if (error) {
            // Built piecewise: GCC 12 warns (-Wrestrict) on the chained operator+ form.
            std::string message = path.string();
            if (line) message.append(":").append(std::to_string(line));
            *error = message.append(": ").append(what);
        }
        return false;
    };
    std::ifstream in(path);
    if (!in) return fail(0, "cannot open the file");
    std::vector<Vec3>& vertices = mesh.vertices;
    std::vector<std::uint32_t>& indices = mesh.indices;
    std::vector<std::uint32_t> face;
    std::string text;
    std::size_t lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        std::string_view rest(text);
        const std::string_view kind = nextToken(rest);
        if (kind == "v") {
            Vec3 v;
            for (int k = 0; k < 3; ++k) {
                // A missing coordinate yields an empty token, which fails to parse. The finite
                // test is needed because from_chars accepts "inf" and "nan".
                if (!parseFloat(nextToken(rest), v[k]) || !std::isfinite(v[k]))
                    return fail(lineNo, "expected three numbers after 'v'");
            }
            vertices.push_back(v);
        } else if (kind == "f") {
            face.clear();
            for (std::string_view tok = nextToken(rest); !tok.empty(); tok = nextToken(rest)) {
                std::uint32_t index = 0;
                if (!parseIndex(tok, vertices.size(), index))
                    return fail(lineNo, "bad vertex reference '" + std::string(tok) + "'");
                face.push_back(index);
            }
            if (face.size() < 3) return fail(lineNo, "a face needs at least three vertices");
            // Splits the polygon into a fan around its first corner, keeping the winding: corners
            // 0 1 2 3 4 give (0,1,2), (0,2,3) and (0,3,4). This suits convex faces.
            for (std::size_t i = 1; i + 1 < face.size(); ++i)
                indices.insert(indices.end(), {face[0], face[i], face[i + 1]});
        }
    }
    // getline stops the same way at the end of the file and on a read error; bad() tells the two
    // apart.
    if (in.bad()) return fail(0, "read error");
    return true;
}

}  // namespace engine
