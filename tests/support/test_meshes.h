#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvo::test {

/// An OBJ of one axis-aligned box per name in @p groups ("g <name>"), box i spanning [i, i + 1] in x,
/// or a single box without group line when @p groups is empty: 8 vertices and 12 triangles per box.
inline QByteArray boxObj(const QStringList& groups = {})
{
    QByteArray obj;
    const int count = groups.isEmpty() ? 1 : groups.size();
    for (int b = 0; b < count; ++b) {
        if (!groups.isEmpty())
            obj += "g " + groups[b].toUtf8() + "\n";
        for (int v = 0; v < 8; ++v)
            obj += QByteArray("v ") + QByteArray::number(b + (v & 1)) + " " + QByteArray::number((v >> 1) & 1) + " "
                   + QByteArray::number((v >> 2) & 1) + "\n";
        const int faces[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
        for (const auto& f : faces)
            obj += "f " + QByteArray::number(f[0] + 8 * b) + " " + QByteArray::number(f[1] + 8 * b) + " "
                   + QByteArray::number(f[2] + 8 * b) + " " + QByteArray::number(f[3] + 8 * b) + "\n";
    }
    return obj;
}

/// The triangles of a closed cylinder of radius 0.1 around z from 0 to @p height with @p segments sides
/// (4 * segments triangles), as 9 floats each.
inline std::vector<float> cylinderTriangles(int segments, float height = 0.2f)
{
    std::vector<float> t;
    const double step = 2.0 * M_PI / segments;
    for (int i = 0; i < segments; ++i) {
        const float ax = 0.1f * float(std::cos(i * step)), ay = 0.1f * float(std::sin(i * step));
        const float bx = 0.1f * float(std::cos((i + 1) * step)), by = 0.1f * float(std::sin((i + 1) * step));
        const float tris[4][9] = {{ax, ay, 0, bx, by, 0, bx, by, height},
                                  {ax, ay, 0, bx, by, height, ax, ay, height},
                                  {0, 0, 0, bx, by, 0, ax, ay, 0},
                                  {0, 0, height, ax, ay, height, bx, by, height}};
        for (const auto& tri : tris)
            t.insert(t.end(), tri, tri + 9);
    }
    return t;
}

/// A binary STL of the cylinder of cylinderTriangles().
inline QByteArray cylinderStlBinary(int segments)
{
    const std::vector<float> t = cylinderTriangles(segments);
    const quint32 count = quint32(t.size() / 9);
    QByteArray stl(80, ' ');
    stl.append(reinterpret_cast<const char*>(&count), 4);
    const float normal[3] = {0, 0, 0};
    const quint16 attribute = 0;
    for (quint32 i = 0; i < count; ++i) {
        stl.append(reinterpret_cast<const char*>(normal), 12);
        stl.append(reinterpret_cast<const char*>(&t[9 * i]), 36);
        stl.append(reinterpret_cast<const char*>(&attribute), 2);
    }
    return stl;
}

/// An ASCII STL of the cylinder of cylinderTriangles(), as one solid.
inline QByteArray cylinderStlAscii(int segments)
{
    const std::vector<float> t = cylinderTriangles(segments);
    QByteArray stl = "solid link\n";
    for (size_t i = 0; i < t.size(); i += 9) {
        stl += " facet normal 0 0 0\n  outer loop\n";
        for (int v = 0; v < 3; ++v)
            stl += "   vertex " + QByteArray::number(t[i + 3 * v]) + " " + QByteArray::number(t[i + 3 * v + 1]) + " "
                   + QByteArray::number(t[i + 3 * v + 2]) + "\n";
        stl += "  endloop\n endfacet\n";
    }
    return stl + "endsolid link\n";
}

} // namespace orvo::test
