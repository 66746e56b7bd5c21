PRINT "shop"
