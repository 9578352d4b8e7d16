/*
 * Each entry point makes the reader for its format and passes it to one shared routine, which
 * loads the file, notes the model check, transfers the roots, then counts faces and edges and
 * measures the box. A file that fails to load returns the default counts.
 */
#include "support/occt_read_c.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Reader.hxx>
#include <Interface_CheckIterator.hxx>
#include <STEPControl_Reader.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <XSControl_Reader.hxx>
#include <XSControl_WorkSession.hxx>

namespace {

OcctCounts Count(XSControl_Reader &reader, const std::string &path)
{
    OcctCounts out;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
        return out;
    out.read = true;
    Interface_CheckIterator checks = reader.WS()->ModelCheckList();
    out.clean = checks.IsEmpty(Standard_True);
    // The shapes counted below exist only after this transfer.
    reader.TransferRoots();
    Bnd_Box box;
    for (int i = 1; i <= reader.NbShapes(); ++i) {
        const TopoDS_Shape s = reader.Shape(i);
        BRepBndLib::Add(s, box);
        for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next())
            ++out.faces;
        // The explorer meets a shared edge once for each face using it: a plain box solid gives 24
        // edges, not 12.
        for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next())
            ++out.edges;
    }
    // Get throws on a void box, so without any geometry the six zeros stay.
    if (!box.IsVoid())
        box.Get(out.box[0], out.box[1], out.box[2], out.box[3], out.box[4], out.box[5]);
    return out;
}

} // namespace

OcctCounts OcctReadIges(const std::string &path)
{
    IGESControl_Reader reader;
    return Count(reader, path);
}

OcctCounts OcctReadStep(const std::string &path)
{
    STEPControl_Reader reader;
    return Count(reader, path);
}
