// The state of the processor's vector registers between the programs' own
// code and the toolkit's.
#pragma once

class QObject;
class QEvent;

namespace platform {

// Clears the upper halves of the AVX registers (VZEROUPPER) on a processor
// that has them; nothing elsewhere. The toolkit's raster painting (an image
// fill, a line drawn into a widget's backing store) returns with them in
// use, and until they are cleared every SSE instruction of the programs,
// the kernel and the C and C++ libraries runs with a merge penalty: numbers
// are read and text copied at about half speed. Called where the programs'
// own code takes over from the toolkit: after the application is made,
// around the dispatch of each event, after a progress dialog has handled
// the waiting events.
void ClearUpperVectorState();

// An application (QApplication, QGuiApplication) whose every event's
// handler, and the code that resumes after it, runs with the registers
// cleared.
template <class Base> class VectorClearingApplication : public Base {
public:
    using Base::Base;
    bool notify(QObject *receiver, QEvent *event) override {
        ClearUpperVectorState();
        const bool done = Base::notify(receiver, event);
        ClearUpperVectorState();
        return done;
    }
};

} // namespace platform
