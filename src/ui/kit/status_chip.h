#pragma once

#include "ui/kit/chip.h"

namespace qs {

// A neutral chip for one status of a class, with the status's fixed text and
// symbol. It adds no behaviour of its own.
class StatusChip : public Chip {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { processing, reels, notesReady, videoReady, recorded, transcript, failed, basicNotes, queued };
        Kind kind = Kind::queued;
        std::optional<int> percent; // processing only
        int count = 0;              // reels only

        static Status processing(std::optional<int> percent = std::nullopt) { return {Kind::processing, percent, 0}; }
        static Status reels(int count) { return {Kind::reels, std::nullopt, count}; }
        static Status of(Kind kind) { return {kind, std::nullopt, 0}; }
        friend bool operator==(const Status &, const Status &) = default;
    };

    // What a chip of the status shows.
    static Content content(const Status &status);

    explicit StatusChip(const Status &status, QWidget *parent = nullptr);

    const Status &status() const { return status_; }
    void setStatus(const Status &status);

private:
    Status status_;
};

} // namespace qs
