-- note
begin
  x := :p; /* c */ v_total$1# := 'it''s';
end;