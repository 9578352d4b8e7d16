#include "document/dxf_options.h"

#include "document/vzf_doc.h"

#include <QObject>

namespace {
// The options live on the document as a child object, so they go with it.
class DxfOptionsHolder : public QObject {
public:
    explicit DxfOptionsHolder(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("dxf-options"));
    }
    DxfOptions options;
};
} // namespace

DxfOptions &DxfOptionsOf(CVzfDoc *doc)
{
    for (QObject *child : doc->children())
        if (auto *holder = dynamic_cast<DxfOptionsHolder *>(child))
            return holder->options;
    return (new DxfOptionsHolder(doc))->options;
}
