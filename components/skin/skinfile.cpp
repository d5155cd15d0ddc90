/*
 * Checks skin files and rewrites the form asked for. Transcriber streams a document through a
 * QXmlStreamReader into a QXmlStreamWriter. It stops on a root other than svg, nesting deeper than
 * kMaxDepth, DTDs, entity references, processing instructions, and href, url() or @import
 * references that leave the file. fromBytes runs it with no form name only to accept the file and
 * collect its ids. form runs it again with a name: each direct child of the first <g> with that id
 * becomes a FormPart, its own display and visibility settings are stripped, and a part without an
 * id gets one under a prefix that no existing id starts with.
 */
#include "components/skin/skinfile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace components {
namespace {

QStringView localName(QStringView qualifiedName)
{
    // Returns the part after the last colon, e.g. "xlink:href" gives "href"; a name with no colon
    // is returned whole.
    const qsizetype colon = qualifiedName.lastIndexOf(u':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// Every url(...) in text must point inside the document.
bool urlsAreLocal(QStringView text)
{
    qsizetype at = 0;
    while ((at = text.indexOf(u"url(", at, Qt::CaseInsensitive)) >= 0) {
        at += 4;
        // Spaces and quotes after "url(" are skipped, so "url( '#a')" passes. "url(img.png)"
        // fails, and so does "url()", whose next character is ')'.
        while (at < text.size() && (text[at].isSpace() || text[at] == u'"' || text[at] == u'\''))
            ++at;
        if (at >= text.size() || text[at] != u'#')
            return false;
    }
    return true;
}

bool hrefIsLocal(QStringView element, QStringView href)
{
    href = href.trimmed();
    // Only image elements may carry data: URLs; any other href must be a fragment within the
    // document.
    return href.startsWith(u'#')
           || (element == u"image" && href.startsWith(u"data:", Qt::CaseInsensitive));
}

bool attributesAreLocal(QStringView element, const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (localName(a.qualifiedName()) == u"href" && !hrefIsLocal(element, a.value()))
            return false;
        // Every attribute, not just href, is scanned for url(), which catches fill, filter and
        // style values.
        if (!urlsAreLocal(a.value()))
            return false;
    }
    return true;
}

bool stylesheetIsLocal(QStringView css)
{
    // @import is refused wherever it appears in the text.
    return !css.contains(u"@import", Qt::CaseInsensitive) && urlsAreLocal(css);
}

bool hides(QStringView property, QStringView value)
{
    // The caller passes property and value already trimmed and lowercased.
    return (property == u"display" && value == u"none")
           || (property == u"visibility" && (value == u"hidden" || value == u"collapse"));
}

bool isVisibilityProperty(QStringView property)
{
    return property == u"display" || property == u"visibility";
}

// A part's attributes without its own display and visibility; reports whether
// they hid it.
QXmlStreamAttributes unhidden(const QXmlStreamAttributes &attributes, bool *hidden)
{
    QXmlStreamAttributes kept;
    for (const QXmlStreamAttribute &a : attributes) {
        const QString name = a.qualifiedName().toString();
        // The lowercased value is used only for the test; kept attributes keep their original
        // text.
        const QString value = a.value().trimmed().toString().toLower();
        if (isVisibilityProperty(name)) {
            *hidden = *hidden || hides(name, value);
            continue;
        }
        if (name != QLatin1String("style")) {
            kept.append(a);
            continue;
        }
        QStringList declarations;
        // Each declaration other than display or visibility is kept as written. For example,
        // "fill:red; display:none" keeps "fill:red" and sets hidden. A style holding only those
        // two properties is kept as an empty style attribute.
        for (const QString &d : a.value().toString().split(u';', Qt::SkipEmptyParts)) {
            const QString property = d.section(u':', 0, 0).trimmed().toLower();
            if (!isVisibilityProperty(property)) {
                declarations << d;
                continue;
            }
            *hidden = *hidden || hides(property, d.section(u':', 1).trimmed().toLower());
        }
        kept.append(name, declarations.join(u';'));
    }
    return kept;
}

// Copies a document token by token, refusing anything that is not a
// self-contained SVG, and makes the children of the chosen form addressable.
class Transcriber {
public:
    Transcriber(const QString &formName, const QString &idPrefix)
        : formName_(formName), idPrefix_(idPrefix), writer_(&out_)
    {
    }

    bool run(const QByteArray &svg)
    {
        QXmlStreamReader reader(svg);
        // Prefixes are compared as written, so "a:href" is caught whatever "a" is bound to.
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd()) {
            if (!copy(reader))
                return false;
        }
        // Success needs the whole input read without a reader error and an svg root element seen.
        return !reader.hasError() && sawRoot_;
    }

    QByteArray svg() const { return out_; }
    const std::vector<FormPart> &parts() const { return parts_; }
    const QSet<QString> &ids() const { return ids_; }
    bool sawForm() const { return formDepth_ != kNoForm; }

private:
    static constexpr int kNoForm = -1;

    bool copy(QXmlStreamReader &reader)
    {
        // Comments are dropped from the output; only the token types listed here are copied.
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer_.writeStartDocument();
            return true;
        case QXmlStreamReader::EndDocument:
            writer_.writeEndDocument();
            return true;
        case QXmlStreamReader::StartElement:
            return startElement(reader);
        case QXmlStreamReader::EndElement:
            endElement();
            return true;
        case QXmlStreamReader::Characters:
            return characters(reader);
        case QXmlStreamReader::Comment:
            return true;
        default: // DTD, entity references, processing instructions, errors
            return false;
        }
    }

    bool startElement(const QXmlStreamReader &reader)
    {
        const QStringView element = localName(reader.qualifiedName());
        // Depth is 0 only before the root opens, so this checks the root element name.
        if (depth_ == 0) {
            if (element != u"svg")
                return false;
            sawRoot_ = true;
        }
        const QXmlStreamAttributes &attributes = reader.attributes();
        // The check runs before the increment, so at most kMaxDepth elements can be open; the next
        // one fails the whole run.
        if (depth_ == SkinFile::kMaxDepth || !attributesAreLocal(element, attributes))
            return false;
        ++depth_;
        elements_.push_back(element.toString());
        // Ids of every element are collected, whether or not they belong to the form, for
        // freshIdPrefix.
        const QString id = attributes.value(QLatin1String("id")).toString();
        if (!id.isEmpty())
            ids_.insert(id);
        writer_.writeStartElement(reader.qualifiedName().toString());
        // depth_ has just been incremented, so formDepth_ + 1 selects the form's direct children,
        // and formDone_ stops parts once the form has closed.
        if (formDepth_ != kNoForm && !formDone_ && depth_ == formDepth_ + 1)
            writePart(id, attributes);
        else
            writer_.writeAttributes(attributes);
        readingTitle_ = isPartTitle(element);
        // Only the first matching <g> becomes the form, and it is set after its own attributes are
        // written, so the <g> itself is not a part. An empty form name never matches, so the
        // checking run records no parts.
        if (formDepth_ == kNoForm && element == u"g" && !formName_.isEmpty() && id == formName_)
            formDepth_ = depth_;
        return true;
    }

    void writePart(const QString &id, const QXmlStreamAttributes &attributes)
    {
        bool hidden = false;
        QXmlStreamAttributes kept = unhidden(attributes, &hidden);
        // renderId and name both start as the id. The title starts as the simplified aria-label
        // and is replaced if a <title> child follows. Visibility comes from the stripped
        // attributes.
        FormPart part{id, id, !hidden, attributes.value(QLatin1String("aria-label")).toString().simplified()};
        if (id.isEmpty()) {
            // The index is the part's position, e.g. "_part3" for the fourth part. Its name stays
            // empty, so the part is decoration.
            part.renderId = idPrefix_ + QString::number(parts_.size());
            kept.append(QStringLiteral("id"), part.renderId);
        }
        writer_.writeAttributes(kept);
        parts_.push_back(part);
    }

    // The first <title> directly inside a part names it.
    bool isPartTitle(QStringView element)
    {
        // A <title> qualifies only at formDepth_ + 2, inside a part of an open form, and only once
        // per part: titledParts_ equal to parts_.size() means the latest part already had one.
        if (element != u"title" || formDepth_ == kNoForm || formDone_ || depth_ != formDepth_ + 2
            || titledParts_ == parts_.size())
            return false;
        titledParts_ = parts_.size();
        // A <title> overrides aria-label even if its own text turns out empty.
        parts_.back().title.clear();
        return true;
    }

    void endElement()
    {
        // Any end tag ends title reading, so only the title's text before its first child element
        // is taken.
        readingTitle_ = false;
        // When the form's own <g> closes, later elements at that depth are not parts.
        if (depth_ == formDepth_)
            formDone_ = true;
        --depth_;
        elements_.pop_back();
        writer_.writeEndElement();
    }

    bool characters(const QXmlStreamReader &reader)
    {
        // elements_ holds local names, so text directly inside any <style> element must pass the
        // stylesheet check.
        if (!elements_.empty() && elements_.back() == QLatin1String("style")
            && !stylesheetIsLocal(reader.text()))
            return false;
        if (readingTitle_)
            parts_.back().title = (parts_.back().title + reader.text().toString()).simplified();
        // CDATA sections are written back as CDATA, and other text is escaped as characters.
        if (reader.isCDATA())
            writer_.writeCDATA(reader.text().toString());
        else
            writer_.writeCharacters(reader.text().toString());
        return true;
    }

    const QString formName_;
    const QString idPrefix_;
    QByteArray out_;
    QXmlStreamWriter writer_;
    std::vector<QString> elements_;
    std::vector<FormPart> parts_;
    QSet<QString> ids_;
    size_t titledParts_ = 0; // parts up to this count have had their <title> read
    bool readingTitle_ = false;
    int depth_ = 0;
    int formDepth_ = kNoForm;
    bool formDone_ = false;
    bool sawRoot_ = false;
};

// A prefix for made-up ids that no id of the document starts with.
QString freshIdPrefix(const QSet<QString> &ids)
{
    // The prefix grows by '_' while an id starts with it. For example, with ids "_part1" and
    // "_part_x" it becomes "_part__". An id that does not start with a prefix cannot start with a
    // longer one, so earlier ids stay clear.
    QString prefix = QStringLiteral("_part");
    for (const QString &id : ids) {
        while (id.startsWith(prefix))
            prefix += u'_';
    }
    return prefix;
}

} // namespace

std::optional<SkinFile> SkinFile::load(const QString &fileName)
{
    QFile file(fileName);
    // The reported size lets large files be refused before any read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return std::nullopt;
    // Devices report no size; the read cap catches them.
    const QByteArray svg = file.read(kMaxBytes + 1);
    if (svg.size() > kMaxBytes)
        return std::nullopt;
    return fromBytes(svg);
}

std::optional<SkinFile> SkinFile::fromBytes(const QByteArray &svg)
{
    // An empty form name makes this a pure check. The original bytes are stored, not the
    // transcribed output, and forms are cut from them later.
    Transcriber check({}, {});
    if (!check.run(svg))
        return std::nullopt;
    SkinFile skin;
    skin.svg_ = svg;
    skin.ids_ = check.ids();
    return skin;
}

std::optional<FormDocument> SkinFile::form(const QString &formName) const
{
    // An empty name could never match a form, so it is refused at once.
    if (formName.isEmpty())
        return std::nullopt;
    Transcriber transcriber(formName, freshIdPrefix(ids_));
    // The whole document is checked and transcribed again on each call; a file without the form
    // gives none.
    if (!transcriber.run(svg_) || !transcriber.sawForm())
        return std::nullopt;
    return FormDocument{transcriber.svg(), transcriber.parts()};
}

} // namespace components
