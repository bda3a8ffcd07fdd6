/*
 * Writes an affine transform as twelve JSON numbers and reads it back, leaving out the constant
 * last row.
 */
#include <orvo_util/o_affine3d.h>

#include <QJsonArray>

namespace orvo {

namespace {
const QString kMatrixKey = QStringLiteral("matrix");
}

QJsonObject OAffine3d::toJson() const
{
    QJsonArray values;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            values.append(m_transform.matrix()(row, col));
    }
    return QJsonObject{{kMatrixKey, values}};
}

bool OAffine3d::setFromJson(const QJsonObject& object)
{
    const QJsonArray values = object.value(kMatrixKey).toArray();
    if (values.size() != 12)
        return false;
    // Filled aside and assigned after the last check, so a bad element changes nothing. Index 6
    // lands in row 1, column 2.
    Eigen::Affine3d t = Eigen::Affine3d::Identity();
    for (int i = 0; i < 12; ++i) {
        if (!values[i].isDouble())
            return false;
        t.matrix()(i / 4, i % 4) = values[i].toDouble();
    }
    m_transform = t;
    return true;
}

} // namespace orvo
