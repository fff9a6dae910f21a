/*
 * Passes the parent to QObject; a null parent leaves deletion to the creator.
 */
#include "ProductID.h"

ProductID::ProductID(QObject* parent) : QObject(parent) {}
