#ifndef VELLORA_PLATFORM_WINDOW_PLACEMENT_H
#define VELLORA_PLATFORM_WINDOW_PLACEMENT_H

#include <optional>

#include <QRect>
#include <QSize>

// Where a window of `size` (its frame included) goes so that it leaves
// `keepVisible` uncovered: below it, above it, to its right or to its left,
// the first of these that lies wholly on `screen`, centred on `keepVisible`
// as far as the screen allows; nothing when none does.
std::optional<QPoint> PlaceClearOf(const QSize& size, const QRect& keepVisible,
                                   const QRect& screen);

#endif
