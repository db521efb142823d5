begin
  v_total$1# := ação || 'say "hi"';
end;