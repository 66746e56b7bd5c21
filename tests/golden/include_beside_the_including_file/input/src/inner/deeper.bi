' $INCLUDE: 'nested.bi'
