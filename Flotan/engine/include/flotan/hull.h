// Hull state of the hydrostatics engine: everything known about one open hull
// and the current run. Every procedure of the engine takes this object, so
// several hulls can be worked on side by side (the tests do).
//
// Field names follow the engine's own vocabulary. Reals are single precision
// as stored by the program; only Tolerance is a double. Station and point
// arrays are indexed from 1 (index 0 of the station vectors is unused);
// 3-vectors and critical points are indexed from 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace flotan {

// Degree conversions of the engine, in the single precision the program has
// always used for them.
inline constexpr float kDegToRad = 0.017453294f;
inline constexpr float kRadToDeg = 57.295773f;

// A two-dimensional array indexed from 1 in both directions.
template <class T>
class Array2 {
public:
    void Resize(int rows, int cols)
    {
        rows_ = rows < 0 ? 0 : rows;
        cols_ = cols < 0 ? 0 : cols;
        v_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), T{});
    }
    // Keeps the allocation when the shape does not change; contents are
    // left as they were (the caller overwrites what it reads).
    void Reshape(int rows, int cols)
    {
        if (rows != rows_ || cols != cols_) Resize(rows, cols);
    }
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    T& operator()(int r, int c) { return v_[Index(r, c)]; }
    const T& operator()(int r, int c) const { return v_[Index(r, c)]; }
    bool Empty() const { return v_.empty(); }

private:
    size_t Index(int r, int c) const
    {
        return static_cast<size_t>(r - 1) * static_cast<size_t>(cols_) + static_cast<size_t>(c - 1);
    }
    int rows_ = 0;
    int cols_ = 0;
    std::vector<T> v_;
};

struct Hull {
    // ---- Offsets (filled by ReadOffsetFile, scaled by ScaleOffsets)
    int32_t StationCount = 0;
    std::vector<float> StationX;            // 1..StationCount
    std::vector<int16_t> StationPointCount; // 1..StationCount
    Array2<float> HalfBreadth;              // (1..StationCount, 1..MaxPoints)
    Array2<float> Height;                   // (1..StationCount, 1..MaxPoints)
    std::string TitleMessage;
    std::vector<int16_t> DeckEdgePoint;     // 1..StationCount

    // ---- Position and transformed points (Module1::TransformOffsets)
    float Sink = 0.0f;
    float Trim = 0.0f;  // degrees; the user sees and types -Trim
    float Heel = 0.0f;  // degrees
    Array2<float> TransformedX, TransformedY, TransformedZ; // (1..StationCount, 1..2*MaxPoints-1)
    float XMin = 0.0f, XMax = 0.0f, YMin = 0.0f, YMax = 0.0f, ZMin = 0.0f, ZMax = 0.0f;
    float WLFwdX = 0.0f, WLAftX = 0.0f;
    float CritPtMoved[6][3] = {};

    // ---- Mass, water and solution state
    float CG[3][2] = {};  // column 0 hull axes, column 1 at the current position
    float Displ = 0.0f;
    float SpecWt = 1.0f;
    std::string LengthUnit = "m";
    std::string WeightUnit = "MT";
    bool BowAtLowerX = true;
    bool SinkFree = true;
    bool TrimFree = true;
    bool HeelFree = false;
    float EquilibriumHeel = 0.0f;
    float LastGoodSink = 0.0f, LastGoodTrim = 0.0f, LastGoodHeel = 0.0f;
    float LastGoodCG[3] = {};
    double Tolerance = 1e-7;

    // ---- Results (Module1::ComputeHydrostatics, Module1::ComputeCentroids)
    float Integrals[14] = {};
    float Volume = 0.0f;
    float TrimMoment = 0.0f;
    float CB[3][2] = {};
    float CWS[3] = {};
    float CF[3] = {};
    std::vector<float> SectionArea, SectionYCenter, SectionZCenter, SectionDeltaX, SectionGirth,
        SectionWidth; // 1..StationCount
    float WLBeam = 0.0f, MaxSectionArea = 0.0f;
    float WLLength = 0.0f, Draft = 0.0f, WPArea = 0.0f, WSArea = 0.0f, LCB = 0.0f, LCF = 0.0f;
    float InertiaMomT = 0.0f, InertiaMomL = 0.0f, GMT = 0.0f, GML = 0.0f;
    float RMPDT = 0.0f, RMPDL = 0.0f, RAT = 0.0f, RMT = 0.0f, RAL = 0.0f, RML = 0.0f;
    float WaterplaneCoeff = 0.0f, PrismaticCoeff = 0.0f, BlockCoeff = 0.0f, MidsectionCoeff = 0.0f;
    float DisplLength = 0.0f;
    // Derived values that have no physical answer at the current position
    // (no displaced volume, no waterplane, a waterplane that runs along the
    // stations) are NaN; this says why, empty when every value has one.
    std::string NoValueReason;

    // ---- Run state
    bool HullOpen = false;
    float ScaleFactor = 1.0f;
    std::string OffsetFilePath, OffsetFileTitle;
    std::string SettingsFilePath, SettingsFileTitle;
    bool ModelCGKnown = false;
    float ModelWeight = 0.0f;
    int16_t ModelUnits = 0;
    std::string ModelComment;
    float OpenedSink = 0.0f, OpenedTrim = 0.0f, OpenedHeel = 0.0f;
    float OpenedCG[3] = {};
    bool OpenedSinkFree = false, OpenedTrimFree = false, OpenedHeelFree = false;
    std::string OpenedLengthUnit, OpenedWeightUnit;
    float OpenedSpecWt = 0.0f;
    float FirstSink = 0.0f, LastSink = 0.0f, SinkIncrement = 0.0f;
    float FirstHeel = 0.0f, LastHeel = 180.0f, HeelIncrement = 5.0f;
    std::array<std::string, 6> CritPtName;
    float CritPtPos[6][3] = {};

    // The point dimension of the offset arrays: the largest point count of
    // any station in the file.
    int MaxPoints() const { return HalfBreadth.Cols(); }
};

} // namespace flotan
