/*
 * Converts between XML property lists and QVariant trees. ParsePlist checks the outer elements,
 * then ReadDict and ReadValue call each other down the nesting; WritePlist drives the recursive
 * WriteValue the other way. The reading functions share one stream reader and depend on its
 * position: each is entered on a start element and must have consumed the matching end element
 * when it succeeds.
 */
#include "platform/standin/plist.h"

#include <QVariantList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Sorvane::Standin {

namespace {

bool ReadValue(QXmlStreamReader& xml, QVariant* value);

// Entries go straight into the caller's map, so those read before a failure stay there. A repeated
// key keeps its last value.
bool ReadDict(QXmlStreamReader& xml, QVariantMap* map) {
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key")) {
            return false;
        }
        // This also consumes the closing key tag, so the next start element is the value. For
        // "<key>A</key><integer>5</integer>" the map gets "A" with 5.
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement()) {
            return false;
        }
        QVariant value;
        if (!ReadValue(xml, &value)) {
            return false;
        }
        map->insert(key, value);
    }
    // The loop ends both at the closing dict tag and on malformed XML, and only the error flag
    // tells them apart.
    return !xml.hasError();
}

bool ReadValue(QXmlStreamReader& xml, QVariant* value) {
    const auto name = xml.name();
    if (name == QLatin1String("dict")) {
        QVariantMap map;
        if (!ReadDict(xml, &map)) {
            return false;
        }
        *value = map;
    } else if (name == QLatin1String("array")) {
        QVariantList list;
        // The loop ends at the array's closing tag, which works only because each nested ReadValue
        // consumes its own end element.
        while (xml.readNextStartElement()) {
            QVariant item;
            if (!ReadValue(xml, &item)) {
                return false;
            }
            list << item;
        }
        *value = list;
    } else if (name == QLatin1String("string")) {
        *value = xml.readElementText();
    } else if (name == QLatin1String("integer")) {
        *value = xml.readElementText().toLongLong();
    } else if (name == QLatin1String("real")) {
        *value = xml.readElementText().toDouble();
    } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
        *value = name == QLatin1String("true");
        // The closing tag of the boolean must be consumed here; otherwise the enclosing loop would
        // take it for its own end and drop the remaining entries.
        xml.skipCurrentElement();
    } else {
        // An element without a branch above, such as date or data, fails the whole parse instead
        // of being skipped.
        return false;
    }
    return !xml.hasError();
}

void WriteValue(QXmlStreamWriter& xml, const QVariant& value) {
    switch (value.type()) {
        case QVariant::Map: {
            xml.writeStartElement(QStringLiteral("dict"));
            // QVariantMap iterates in key order, so equal maps are written identically whatever
            // order they were filled in.
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                xml.writeTextElement(QStringLiteral("key"), it.key());
                WriteValue(xml, it.value());
            }
            xml.writeEndElement();
            break;
        }
        case QVariant::List:
        // toList also converts a string list, so both kinds share the array form and read back as
        // a plain list.
        case QVariant::StringList:
            xml.writeStartElement(QStringLiteral("array"));
            for (const QVariant& item : value.toList()) {
                WriteValue(xml, item);
            }
            xml.writeEndElement();
            break;
        case QVariant::Bool:
            xml.writeEmptyElement(value.toBool() ? QStringLiteral("true")
                                                 : QStringLiteral("false"));
            break;
        case QVariant::Int:
        case QVariant::LongLong:
            xml.writeTextElement(QStringLiteral("integer"), value.toString());
            break;
        case QVariant::Double:
            xml.writeTextElement(QStringLiteral("real"), value.toString());
            break;
        // Types without a case, unsigned integers among them, are written as text and read back as
        // strings.
        default:
            xml.writeTextElement(QStringLiteral("string"), value.toString());
    }
}

}  // namespace

// The root must be plist and its first child dict. Reading stops at that dict's end, so what
// follows it is not examined.
bool ParsePlist(const QByteArray& text, QVariantMap* top) {
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") ||
        !xml.readNextStartElement() || xml.name() != QLatin1String("dict")) {
        return false;
    }
    return ReadDict(xml, top);
}

QByteArray WritePlist(const QVariantMap& top) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // The added line breaks and indentation lie between elements, where readNextStartElement
    // passes over them.
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    WriteValue(xml, top);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

}  // namespace Sorvane::Standin
