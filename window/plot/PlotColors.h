// The colours the plot uses, named as the recorder's design names them.
#pragma once

#include <QRgb>
#include <array>

constexpr QRgb clBlack = qRgb(0, 0, 0);
constexpr QRgb clBlue = qRgb(0, 0, 255);
constexpr QRgb clFuchsia = qRgb(255, 0, 255);
constexpr QRgb clRed = qRgb(255, 0, 0);
constexpr QRgb clWhite = qRgb(255, 255, 255);
// Under the traces of a column whose sample is not a measurement.
constexpr QRgb clNoMeasurement = qRgb(232, 232, 232);

// Pen colour of each converter channel; later channels paint over earlier ones.
constexpr std::array<QRgb, 4> ChannelColor = {clBlack, clBlue, clFuchsia, clRed};
// Each channel's range between two ticks, under the strokes: its colour paled.
constexpr std::array<QRgb, 4> ChannelTint = {qRgb(170, 170, 170), qRgb(170, 170, 255),
                                             qRgb(255, 170, 255), qRgb(255, 170, 170)};
