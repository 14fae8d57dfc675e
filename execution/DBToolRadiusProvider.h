#pragma once

#include "execution/IToolRadiusProvider.h"

#include <QHash>

// Tool radii from the tool database of "config.db". Each tool is looked up
// once per run, found or not: a provider lives as long as one run, so an
// edit of the database during the run is seen by the next one.
class DBToolRadiusProvider : public IToolRadiusProvider
{
    Q_OBJECT
public:
    explicit DBToolRadiusProvider(QObject *parent = nullptr) : IToolRadiusProvider(parent) {}

    // The radius of the tool's first row (lowest id); none without a row.
    std::optional<float> radius(int tool) override;

private:
    QHash<int, std::optional<float>> m_cache;
};
