#pragma once

#include "program/AProgramData.h"

// Program data made of lines; announces changes of its lines in the manner of
// an item model.
class AProgramDataLines : public AProgramData
{
    Q_OBJECT
public:
    using AProgramData::AProgramData;

signals:
    void resetStart();
    void resetEnd();
    void insertStart(int i, int count);
    void insertEnd();
    void removeStart(int i, int count);
    void removeEnd();
    void lineChanged(int i);
};
