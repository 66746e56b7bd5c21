' inner.bi has no final line end
TYPE Emp: Id AS INTEGER: END TYPE